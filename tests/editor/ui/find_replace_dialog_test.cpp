// The Find/Replace dialog in-process: what it shows when it opens with and without
// remembered texts, Find forwards and backwards with its statuses and tones, counting
// every occurrence, Replace of the found text and of every occurrence, a replacement too
// long for its line, Hex String following the fields, the swap and direction buttons,
// and the Find menu item that opens the dialog only from the text area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "editor/find_replace.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/find_replace_dialog.h"
#include "platform/tone.h"
#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::lineTexts;
using Lines = std::vector<std::string>;

// The tone expected in the log after a failed search or a refused replacement.
const Tone MISSED{60, 100};

// Builds and shows a window over a session filled with the given lines. The tone log is cleared so
// each test sees only its own tones. The window is declared after session and memory, so it is
// destroyed before them.
struct Fixture {
    explicit Fixture(const Lines& lines) {
        qvtest::fillSession(session, lines);
        window = std::make_unique<EditorWindow>(session);
        window->show();
        clearToneLog();
    }
    // Each call builds a fresh dialog. Find memory lives in the fixture, so it carries over from
    // one dialog to the next.
    std::unique_ptr<FindReplaceDialog> open() {
        // Counts every result the dialog reports and, apart from those, the reports flagged as
        // changed. So far only Replace clicks have raised the changed count.
        return std::make_unique<FindReplaceDialog>(window.get(), session, memory, [this](bool changed) {
            ++shownCount;
            if (changed) ++changedCount;
            window->view()->showSearchResult(changed);
        });
    }
    // Rows and columns start at 1. In "one two", "two" takes columns 5 to 7, and the selection end
    // is inclusive.
    void cursorAt(long line, long column) {
        session.view.cursorLine = line;
        session.view.cursorColumn = column;
    }
    EditorSession session;
    FindMemory memory;
    std::unique_ptr<EditorWindow> window;
    int shownCount = 0;
    int changedCount = 0;
};

TEST(FindReplaceDialog, OpensEmptyAtFirstAndWithTheRememberedTextsLater) {
    ASSERT_NE(qvtest::application(), nullptr);
    Fixture f({"abc"});
    {
        auto dialog = f.open();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("QVEDIT Find/Replace"));
        EXPECT_FALSE(dialog->findButton()->isEnabled());
        EXPECT_FALSE(dialog->replaceButton()->isEnabled());
        EXPECT_FALSE(dialog->swapShown());
        EXPECT_TRUE(dialog->forwards());
        dialog->caseBox()->click();
        dialog->directionButton()->click();
        EXPECT_FALSE(dialog->forwards());
        dialog->findField()->setText(QStringLiteral("b"));
        dialog->replaceField()->setText(QStringLiteral("x"));
        dialog->findButton()->click();
    }
    EXPECT_EQ(f.memory.findText, std::optional<std::u32string>(U"b"));
    EXPECT_EQ(f.memory.replaceText, std::optional<std::u32string>(U"x"));
    // Only the case option is remembered; the backwards direction chosen above is not.
    EXPECT_EQ(f.memory.options, FindOptions::CaseSensitive);
    auto again = f.open();
    EXPECT_EQ(again->findField()->text(), QStringLiteral("b"));
    EXPECT_EQ(again->replaceField()->text(), QStringLiteral("x"));
    EXPECT_TRUE(again->caseBox()->isChecked());
    EXPECT_TRUE(again->findButton()->isEnabled());
    EXPECT_TRUE(again->swapShown());
    EXPECT_TRUE(again->forwards()) << "every opening searches forwards";
}

TEST(FindReplaceDialog, FindsForwardsAndBackwardsWithTheirStatuses) {
    ASSERT_NE(qvtest::application(), nullptr);
    Fixture f({"one two", "two", "three two"});
    auto dialog = f.open();
    f.cursorAt(1, 1);
    dialog->findField()->setText(QStringLiteral("TWO"));
    // Case-insensitive, so "TWO" matches at column 5 of row 1, after the cursor at column 1.
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Found on row: 1"));
    EXPECT_EQ(f.session.view.cursorColumn, 5);
    EXPECT_EQ(f.session.view.selection.endColumn, 7);
    // The match now under the cursor is skipped, so Find moves on to row 2.
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Found on row: 2")) << "not the match under the cursor";
    EXPECT_EQ(f.session.document->topLine, 2u) << "the cursor line becomes the top line";
    dialog->findButton()->click();
    // Row 3 is found first. The next Find has nothing below it, so the cursor stays on row 3 and
    // one failure tone is logged.
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Not found below..."));
    EXPECT_EQ(f.session.view.cursorLine, 3);
    EXPECT_EQ(toneLog(), std::vector<Tone>{MISSED});

    dialog->directionButton()->click();
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Found on row: 2"));
    f.cursorAt(1, 1);
    // From row 1, column 1 the match at column 5 counts as after the cursor, so a backward search
    // finds nothing above.
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Not found above..."));

    dialog->caseBox()->click();  // case-sensitive: "TWO" is nowhere
    dialog->allBox()->click();
    // The failed All search puts the cursor back on row 1, then unchecks All and resets the
    // direction. Nothing was changed, so no changed report follows.
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Not found at all!"));
    EXPECT_EQ(f.session.view.cursorLine, 1) << "the cursor goes back where it was";
    EXPECT_FALSE(dialog->allBox()->isChecked());
    EXPECT_TRUE(dialog->forwards()) << "an All operation turns the direction forwards";
    EXPECT_EQ(f.changedCount, 0);
}

TEST(FindReplaceDialog, CountsOverlappingOccurrencesAndSelectsTheFirst) {
    ASSERT_NE(qvtest::application(), nullptr);
    Fixture f({"xx", "aaaa"});
    auto dialog = f.open();
    dialog->findField()->setText(QStringLiteral("aa"));
    dialog->allBox()->click();
    // In "aaaa", "aa" starts at columns 1, 2 and 3. Matches overlap, so the count is 3, and the
    // first, columns 1 to 2 of row 2, is selected.
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Found 3 times!"));
    EXPECT_EQ(f.session.view.cursorLine, 2);
    EXPECT_EQ(f.session.view.selection.anchorColumn, 1);
    EXPECT_EQ(f.session.view.selection.endColumn, 2);
    EXPECT_EQ(f.memory.options & FindOptions::AllOccurrences, 0);
}

TEST(FindReplaceDialog, ReplacesTheFoundTextAndEveryOccurrence) {
    ASSERT_NE(qvtest::application(), nullptr);
    Fixture f({"aaaa", "b aa", "cat"});
    auto dialog = f.open();
    dialog->replaceField()->setText(QStringLiteral("bb"));
    dialog->findField()->setText(QStringLiteral("cat"));
    // Replace stays disabled until a Find has selected a match.
    EXPECT_FALSE(dialog->replaceButton()->isEnabled()) << "nothing is selected yet";
    dialog->findButton()->click();
    ASSERT_EQ(dialog->status(), QStringLiteral("Found on row: 3"));
    EXPECT_TRUE(dialog->replaceButton()->isEnabled());
    dialog->replaceButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Replaced on row: 3"));
    EXPECT_EQ(lineTexts(*f.session.document), (Lines{"aaaa", "b aa", "bb"}));
    EXPECT_FALSE(dialog->replaceButton()->isEnabled()) << "until the next Find";
    EXPECT_TRUE(f.session.document->has(DocFlags::Modified));

    dialog->findField()->setText(QStringLiteral("a"));
    // After the first replacement, row 3 reads "bb". That leaves 4 a's in "aaaa" and 2 in "b aa",
    // which makes 6.
    dialog->allBox()->click();
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Found 6 times!"));
    ASSERT_TRUE(dialog->replaceButton()->isEnabled()) << "the first occurrence is selected";
    // The All search unchecked All again, so it is rechecked here to make Replace change every
    // occurrence.
    dialog->allBox()->click();
    dialog->replaceButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Replaced 6 times!"));
    // Each "a" becomes "bb", so "aaaa" grows to 8 characters and "b aa" becomes "b bbbb".
    EXPECT_EQ(lineTexts(*f.session.document), (Lines{"bbbbbbbb", "b bbbb", "bb"}));
    EXPECT_FALSE(dialog->allBox()->isChecked());
    EXPECT_EQ(f.changedCount, 2);
}

TEST(FindReplaceDialog, ReplacementBeyondTheLineLimitLeavesTheLine) {
    ASSERT_NE(qvtest::application(), nullptr);
    // The line is exactly REPLACE_LINE_LIMIT characters long. Putting "zzz" in place of "z" would
    // make it 2 longer than the limit.
    const std::string longLine = std::string(REPLACE_LINE_LIMIT - 1, 'x') + "z";
    Fixture f({longLine});
    auto dialog = f.open();
    dialog->findField()->setText(QStringLiteral("z"));
    dialog->replaceField()->setText(QStringLiteral("zzz"));
    dialog->findButton()->click();
    ASSERT_TRUE(dialog->replaceButton()->isEnabled());
    dialog->replaceButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Not replaced! "));
    EXPECT_EQ(lineTexts(*f.session.document), Lines{longLine});
    EXPECT_EQ(toneLog(), std::vector<Tone>{MISSED});
}

TEST(FindReplaceDialog, HexStringFollowsTheFieldsAndSearchesBytes) {
    ASSERT_NE(qvtest::application(), nullptr);
    // The length 6 is passed so the string takes exactly these six bytes.
    Fixture f({std::string("..\xC1\xC2..", 6)});
    auto dialog = f.open();
    // The hex digits are read in either letter case, two to a byte, and match the bytes at columns
    // 3 and 4.
    dialog->findField()->setText(QStringLiteral("c1C2"));
    EXPECT_TRUE(dialog->hexBox()->isEnabled());
    dialog->hexBox()->click();
    dialog->findButton()->click();
    EXPECT_EQ(dialog->status(), QStringLiteral("Found on row: 1"));
    EXPECT_EQ(f.session.view.cursorColumn, 3);
    EXPECT_EQ(f.session.view.selection.endColumn, 4);
    // A replacement that is not hex turns Hex String off and disables it, and also clears the
    // option in memory. A valid hex text enables the box again but leaves it unchecked.
    dialog->replaceField()->setText(QStringLiteral("g"));
    EXPECT_FALSE(dialog->hexBox()->isEnabled());
    EXPECT_FALSE(dialog->hexBox()->isChecked());
    EXPECT_EQ(f.memory.options & FindOptions::HexString, 0);
    dialog->replaceField()->setText(QStringLiteral("0a"));
    EXPECT_TRUE(dialog->hexBox()->isEnabled());
}

TEST(FindReplaceDialog, SwapMovesTheRememberedReplacementIntoFind) {
    ASSERT_NE(qvtest::application(), nullptr);
    Fixture f({"old new"});
    f.memory.findText = U"old";
    f.memory.replaceText = U"new";
    auto dialog = f.open();
    ASSERT_TRUE(dialog->swapShown());
    // Swap changes memory at once, with no Find: the replacement becomes the find text and the
    // remembered replacement is cleared.
    dialog->swapButton()->click();
    EXPECT_EQ(dialog->findField()->text(), QStringLiteral("new"));
    EXPECT_TRUE(dialog->replaceField()->text().isEmpty());
    EXPECT_FALSE(dialog->swapShown());
    EXPECT_FALSE(dialog->replaceButton()->isEnabled());
    EXPECT_EQ(f.memory.findText, std::optional<std::u32string>(U"new"));
    EXPECT_FALSE(f.memory.replaceText.has_value());
}

TEST(FindReplaceDialog, FindMenuItemOpensTheDialogFromTheTextAreaOnly) {
    ASSERT_NE(qvtest::application(), nullptr);
    EditorSession session;
    qvtest::fillSession(session, {"abc", "abd"});
    EditorWindow window(session);
    window.show();
    session.focus = FocusArea::Text;
    // The menu signal is emitted by hand, so its enabling code runs without the menu being popped
    // up.
    emit window.findMenu()->aboutToShow();
    EXPECT_TRUE(window.findAction()->isEnabled());
    session.focus = FocusArea::None;
    emit window.findMenu()->aboutToShow();
    EXPECT_FALSE(window.findAction()->isEnabled());
    session.focus = FocusArea::Text;

    window.findMemory().findText = U"abd";
    QString title;
    // Installed before the command, because the dialog runs modally. The handler clicks Find,
    // which looks for the remembered "abd", and then rejects the dialog to end its loop.
    qvtest::whenModalShown([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* dialog = qobject_cast<FindReplaceDialog*>(modal)) {
            dialog->findButton()->click();
            dialog->reject();
        }
    });
    window.runCommand(CMD_FIND);
    EXPECT_EQ(title, QStringLiteral("QVEDIT Find/Replace"));
    // "abd" is on row 2, so the Find inside the modal dialog moved the session's cursor there.
    EXPECT_EQ(session.view.cursorLine, 2);
}

}  // namespace
}  // namespace qv
