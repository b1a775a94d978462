// Undo and Redo in the window, in-process: the Edit menu's two items enabled only when
// there is a step to undo or redo, the keys (Alt+Backspace and Ctrl+Z undo, Ctrl+Y
// redoes) in every input area, the cursor and selection brought back, a beep when there
// is nothing to undo, and the question before a CHANGE ... ALL too large to undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "editor/ui/clipboard_commands.h"
#include "editor/ui/editor_window.h"
#include "platform/tone.h"
#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::lineTexts;
using Lines = std::vector<std::string>;

// menuItem compares the whole text, so these strings must carry the mnemonic ampersand and the
// tab-separated shortcut exactly.
const QString UNDO = QStringLiteral("&Undo\tAlt+Backspace");
const QString REDO = QStringLiteral("&Redo\tCtrl+Y");

using qvtest::ShownWindow;

// The menu's enabled states are read only after aboutToShow has been emitted, as when the user
// opens it.
bool enabled(ShownWindow& shown, const QString& text) {
    emit shown.window->editMenu()->aboutToShow();
    return shown.item(shown.window->editMenu(), text)->isEnabled();
}

TEST(UndoMenu, ItemsAreEnabledOnlyWithAStepToUndoOrRedo) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownWindow shown({"abc", "def"});
    EXPECT_FALSE(enabled(shown, UNDO)) << "nothing changed yet";
    EXPECT_FALSE(enabled(shown, REDO));

    // Down puts the cursor at column 1 of "def"; in overtype mode "XY" replaces "de", giving "XYf"
    // and leaving the cursor at column 3.
    QTest::keyClick(shown.window->view(), Qt::Key_Down);
    QTest::keyClicks(shown.window->view(), "XY");
    EXPECT_TRUE(enabled(shown, UNDO));
    EXPECT_FALSE(enabled(shown, REDO));

    qvtest::chooseMenuItem(shown.window->editMenu(), UNDO);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"abc", "def"})) << "the typing run is undone at once";
    EXPECT_FALSE(enabled(shown, UNDO));
    EXPECT_TRUE(enabled(shown, REDO));
    // Undoing back to the unchanged text clears Modified again, and redoing sets it.
    EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));

    qvtest::chooseMenuItem(shown.window->editMenu(), REDO);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"abc", "XYf"}));
    EXPECT_TRUE(enabled(shown, UNDO));
    EXPECT_FALSE(enabled(shown, REDO));
    EXPECT_TRUE(shown.session.document->has(DocFlags::Modified));
    EXPECT_EQ(shown.session.view.cursorLine, 2);
    EXPECT_EQ(shown.session.view.cursorColumn, 3) << "the cursor where the typing left it";
}

// With `redo` set, the test first undoes with Ctrl+Z so that the key under test has a step to
// redo.
struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool redo;
};

class HistoryKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(HistoryKeys, TakeBackOrRedoTheChangeAndTheCursor) {
    ASSERT_NE(qvtest::application(), nullptr);
    const KeyCase& c = GetParam();
    ShownWindow shown({"one", "two", "three"});
    QWidget* view = shown.window->view();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);  // "wo" and "thr" selected
    const Selection selected = shown.session.view.selection;
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(lineTexts(*shown.session.document), (Lines{"one", "tee"}));
    if (c.redo) QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    // The log is cleared after the setup keys so that only a beep from the key under test counts.
    clearToneLog();
    QTest::keyClick(view, c.key, c.modifiers);
    if (!c.redo) {
        EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"one", "two", "three"}));
        EXPECT_EQ(shown.session.view.selection, selected) << "the selection is back";
        EXPECT_EQ(shown.session.view.cursorLine, 3);
        EXPECT_EQ(shown.session.view.cursorColumn, 3) << "the cursor where it stood before the change";
        EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));
    } else {
        EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"one", "tee"}));
        EXPECT_FALSE(shown.session.view.selection.active());
        EXPECT_TRUE(shown.session.document->has(DocFlags::Modified));
    }
    // The history holds one step, so the first press succeeds silently and the second has nothing
    // to act on.
    EXPECT_TRUE(toneLog().empty());
    QTest::keyClick(view, c.key, c.modifiers);
    EXPECT_FALSE(toneLog().empty()) << "nothing more to undo or redo: a beep";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HistoryKeys,
    testing::Values(KeyCase{"AltBackspaceUndoes", Qt::Key_Backspace, Qt::AltModifier, false},
                    KeyCase{"CtrlZUndoes", Qt::Key_Z, Qt::ControlModifier, false},
                    KeyCase{"CtrlYRedoes", Qt::Key_Y, Qt::ControlModifier, true}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(HistoryKeys, WorkFromTheCommandLineAndUndoItsChange) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownWindow shown({"a cat", "cat"});
    // In line-command mode, Escape moves the keyboard to the command line, which the assertion
    // checks before any typing.
    shown.window->view()->setWindowMode(WindowMode::LineCommand);
    QTest::keyClick(shown.window->view(), Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::CommandLine);
    std::string box;
    // The answer is armed before Return, because the status box appears while the command runs;
    // its flag is not kept, and the wait on `box` below stands in for it.
    qvtest::answerMessageBox(box, QStringLiteral("OK"), 2000);
    QTest::keyClicks(shown.window->view(), "C cat dog ALL");
    QTest::keyClick(shown.window->view(), Qt::Key_Return);
    ASSERT_TRUE(qvtest::waitUntil([&] { return !box.empty(); }, 3000));
    ASSERT_EQ(lineTexts(*shown.session.document), (Lines{"a dog", "dog"}));
    QTest::keyClick(shown.window->view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"a cat", "cat"})) << "CHANGE ... ALL is one step";
    EXPECT_EQ(shown.session.focus, FocusArea::CommandLine) << "the command line keeps the keyboard";
    EXPECT_EQ(shown.session.command.text, U"") << "the keys do not type into it";
    QTest::keyClick(shown.window->view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"a dog", "dog"}));
}

struct AnswerCase {
    const char* name;
    const char* answer;
};

class TooLargeToUndo : public testing::TestWithParam<AnswerCase> {};

TEST_P(TooLargeToUndo, ChangeAllAsksFirst) {
    ASSERT_NE(qvtest::application(), nullptr);
    const bool yes = std::string(GetParam().answer) == "Yes";
    // Each of the 400 lines holds "cat" twice, giving 800 replacements; with the history limit
    // lowered to 2048, CHANGE ... ALL asks first.
    ShownWindow shown(Lines(400, "a cat and a cat"));
    shown.session.document->history.setLimit(2048);
    shown.window->view()->setWindowMode(WindowMode::LineCommand);
    QTest::keyClick(shown.window->view(), Qt::Key_Escape);
    // The question, then the status box: the second is awaited once the first is answered.
    std::string question, status;
    qvtest::whenModalShown(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) return;
            question = (box->windowTitle() + "|" + box->text()).toStdString();
            // The status box is armed before the question's button is clicked, since the status
            // box follows the answer at once.
            qvtest::answerMessageBox(status, QStringLiteral("OK"), 3000);
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QString::fromLatin1(GetParam().answer)) button->click();
        },
        3000);
    QTest::keyClicks(shown.window->view(), "C cat dog ALL");
    QTest::keyClick(shown.window->view(), Qt::Key_Return);
    // Waiting for the status box also covers the question, because the status box is only armed
    // from the question's action.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !status.empty(); }, 4000));
    EXPECT_EQ(question.substr(0, question.find('|')), "Command:");
    EXPECT_NE(question.find("cannot be undone"), std::string::npos) << question;
    // The strings must match exactly, including the trailing space after "Not replaced!".
    EXPECT_EQ(status, yes ? "Command:|Replaced 800 times!" : "Command:|Not replaced! ");
    // Index 399 is the last of the 400 lines, so it shows whether the change reached the end of
    // the document.
    EXPECT_EQ(lineTexts(*shown.session.document)[399], yes ? "a dog and a dog" : "a cat and a cat");
    EXPECT_EQ(shown.session.document->has(DocFlags::Modified), yes);
    // Neither answer leaves a step: No replaces nothing, and Yes replaces without recording undo.
    EXPECT_FALSE(enabled(shown, UNDO)) << "no step: nothing replaced, or replaced without undo";
}

INSTANTIATE_TEST_SUITE_P(Answers, TooLargeToUndo,
                         testing::Values(AnswerCase{"No", "No"}, AnswerCase{"Yes", "Yes"}),
                         [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
