// The Edit commands and line commands in the window, in-process: the Edit menu's enable
// rules, the clipboard keys (and the modified Backspace, Delete and Insert keys that
// must do nothing), both clipboard forms with the raw one preferred, Enter in the
// prefix area and the invalid-command box, the Mode menu's items, Save Modes, and the
// saved Modes read at start-up (a damaged entry ignored).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>

#include "editor/ui/clipboard_commands.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/saved_modes.h"
#include "platform/tone.h"
#include "pm/user_profile.h"
#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::lineTexts;
using qvtest::ShownView;
using qvtest::ShownWindow;
using Lines = std::vector<std::string>;

// The raw form's MIME type as a QString, the key QMimeData::data and setData look it up by.
const QString RAW_TYPE = QString::fromLatin1(RAW_CLIP_MIME_TYPE);

Lines numberedLines(int count) {
    Lines lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// Gives an empty array when the clipboard has no MIME data or no raw form, so a failed copy shows
// as a mismatch, not a null dereference.
QByteArray clipboardRaw() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr ? data->data(RAW_TYPE) : QByteArray();
}

// Sends `times` separate clicks with the same modifiers, each handled by the view before the next.
void press(QWidget* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(view, key, modifiers);
}

TEST(EditMenu, ItemsFollowTheSelectionTheFocusAndTheClipboard) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownWindow shown({"abc", "def"});
    QMenu* edit = shown.window->editMenu();
    // aboutToShow is emitted before every read so the items are set again for the present
    // selection, focus and clipboard, as when the menu opens.
    auto enabled = [&](const char* text) {
        emit edit->aboutToShow();
        return shown.item(edit, QString::fromUtf8(text))->isEnabled();
    };
    QGuiApplication::clipboard()->clear();
    // Items are found by their full text, the tab and shortcut included, so these strings must
    // match the menu exactly.
    for (const char* text : {"&Undo\tAlt+Backspace", "&Redo\tCtrl+Y", "Cu&t\tShift+Delete", "&Copy\tCtrl+Insert",
                             "&Paste\tShift+Insert", "&Delete\tDelete"})
        EXPECT_FALSE(enabled(text)) << text << ": no selection, empty clipboard";

    setClipboardText(QStringLiteral("x"));
    EXPECT_TRUE(enabled("&Paste\tShift+Insert"));
    // A selection covers the anchor and cursor columns both, so one Shift+Right from column 1
    // selects "ab", which the Copy below puts on the clipboard.
    press(shown.window->view(), Qt::Key_Right, Qt::ShiftModifier);
    for (const char* text : {"Cu&t\tShift+Delete", "&Copy\tCtrl+Insert", "&Delete\tDelete"})
        EXPECT_TRUE(enabled(text)) << text << " with a selection";

    shown.session.display.lineNumbers = true;
    shown.window->runCommand(CMD_LINE_COMMAND_MODE);
    // Escape moves the focus on one area at a time; with line numbers in line-command mode one
    // press reaches the prefix area.
    press(shown.window->view(), Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::Prefix);
    // The clipboard still holds "x" here, so Paste is off only because the focus left the text
    // area.
    EXPECT_FALSE(enabled("&Paste\tShift+Insert")) << "only while the text area has the focus";

    // Two more presses are needed to come round to the text area again.
    press(shown.window->view(), Qt::Key_Escape, Qt::NoModifier, 2);
    ASSERT_EQ(shown.session.focus, FocusArea::Text);
    shown.choose(edit, QStringLiteral("&Copy\tCtrl+Insert"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ab") << "the menu item copies the selection";
}

TEST(ClipboardKeys, CutCopyPasteAndDeleteDoTheirCommandsOnly) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown({"abcdef", "ghij"});
    QWidget* view = shown.view.get();
    QGuiApplication::clipboard()->clear();
    // The clipboard was just cleared, so an empty text proves nothing was put there.
    press(view, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "no selection: nothing copied";
    EXPECT_FALSE(shown.session.cursor.insertMode) << "Ctrl+Insert never swaps the insert mode";

    press(view, Qt::Key_Right);
    // Right moves the cursor to column 2; two Shift+Right then select columns 2 to 4, ends
    // included.
    press(view, Qt::Key_Right, Qt::ShiftModifier, 2);  // selects b, c, d
    press(view, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bcd");
    // The length is given because the bytes hold zeros that would end a plain C string; the raw
    // form is compared byte for byte.
    EXPECT_EQ(clipboardRaw(), QByteArray("\xEE\xFF\xEE\xFF\x03\0\0\0bcd\xFE\xFF\xFF\xFF", 15));
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"abcdef", "ghij"}));
    EXPECT_FALSE(shown.session.cursor.insertMode);

    press(view, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"aef", "ghij"})) << "Shift+Delete cuts";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bcd");
    EXPECT_FALSE(shown.session.view.selection.active());
    // After the cut the cursor stands at column 2, where the cut text began.
    EXPECT_EQ(shown.session.view.cursorColumn, 2);

    press(view, Qt::Key_Down);
    press(view, Qt::Key_Insert, Qt::ShiftModifier);
    // Down keeps column 2, so "bcd" goes in before 'h', and the cursor ends after it at 2 + 3 = 5.
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"aef", "gbcdhij"})) << "Shift+Insert pastes at the cursor";
    EXPECT_FALSE(shown.session.cursor.insertMode) << "Shift+Insert never swaps the insert mode";
    EXPECT_EQ(shown.session.view.cursorColumn, 5);

    press(view, Qt::Key_Left, Qt::ShiftModifier, 2);
    // From column 5 two Shift+Left select columns 3 to 5, "cdh"; the paste puts "bcd" in their
    // place.
    press(view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"aef", "gbbcdij"})) << "a paste replaces the selection";

    press(view, Qt::Key_Home);
    // Home goes to column 1, and Shift+Right selects columns 1 and 2, "gb".
    press(view, Qt::Key_Right, Qt::ShiftModifier);
    press(view, Qt::Key_Delete);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"aef", "bcdij"})) << "Delete removes the selection";
    press(view, Qt::Key_Delete);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"aef", "cdij"})) << "without one Delete deletes at the cursor";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "bcd") << "Delete leaves the clipboard";
}

// Keys that must change nothing: no byte, no mode, no clipboard, no selection.
struct InertKeyCase {
    // Becomes the instantiated test's name through the generator below, so it must be unique and
    // use only letters, digits and underscores.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class InertKeys : public testing::TestWithParam<InertKeyCase> {};

TEST_P(InertKeys, ChangeNothing) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown({"abcdef", "ghij"});
    QWidget* view = shown.view.get();
    setClipboardText(QStringLiteral("clip"));
    press(view, Qt::Key_Down);
    press(view, Qt::Key_Right, Qt::NoModifier, 2);
    // The log is cleared after the set-up keys, so an empty log means the key under test gave no
    // tone.
    clearToneLog();
    press(view, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{"abcdef", "ghij"}));
    EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));
    EXPECT_EQ(shown.session.view.cursorLine, 2);
    EXPECT_EQ(shown.session.view.cursorColumn, 3);
    EXPECT_FALSE(shown.session.cursor.insertMode);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "clip");
    EXPECT_TRUE(toneLog().empty());
}

// The last two cases are real commands pressed with no selection: they must not beep or clear the
// clipboard.
INSTANTIATE_TEST_SUITE_P(
    ClipboardKeys, InertKeys,
    testing::Values(InertKeyCase{"CtrlBackspace", Qt::Key_Backspace, Qt::ControlModifier},
                    InertKeyCase{"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier},
                    InertKeyCase{"AltInsert", Qt::Key_Insert, Qt::AltModifier},
                    InertKeyCase{"CutWithoutSelection", Qt::Key_Delete, Qt::ShiftModifier},
                    InertKeyCase{"CopyWithoutSelection", Qt::Key_Insert, Qt::ControlModifier}),
    [](const testing::TestParamInfo<InertKeyCase>& info) { return std::string(info.param.name); });

TEST(ClipboardKeys, PasteTakesTheRawFormFirstThenPlainText) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown({"ab", "cd"});
    QWidget* view = shown.view.get();
    // setMimeData hands this object to the clipboard, which owns it from then on, so it is not
    // deleted here.
    auto* both = new QMimeData;
    both->setText(QStringLiteral("text form"));
    // Both forms are offered together; the expected first line comes from the raw bytes, not from
    // "text form".
    both->setData(RAW_TYPE, QByteArray("\xEE\xFF\xEE\xFF\x02\0\0\0\x00\xFF\r\n\xFF\xFF\xFF\xFF", 16));
    QGuiApplication::clipboard()->setMimeData(both);
    press(view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{std::string("\x00\xFF", 2), "ab", "cd"}))
        << "the raw form's exact bytes as a line of its own";

    // After the first paste the cursor is at the start of "ab", so the text's second line "two" is
    // joined to it.
    auto* damaged = new QMimeData;
    damaged->setText(QStringLiteral("one\r\ntwo"));
    damaged->setData(RAW_TYPE, QByteArray("\xEE\xFF\xEE\xFF\x40\0\0\0ab", 10));
    QGuiApplication::clipboard()->setMimeData(damaged);
    press(view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(lineTexts(*shown.session.document), (Lines{std::string("\x00\xFF", 2), "one", "twoab", "cd"}))
        << "a damaged raw form gives way to the text, split at CR LF";

    shown.session.display.translation = Translation::Ebcdic;
    setClipboardText(QStringLiteral("a"));
    press(view, Qt::Key_Insert, Qt::ShiftModifier);
    // The literal is split in two because "\x81ab" would be read as one hex escape; the cursor
    // stood after "two", so the EBCDIC byte goes in there.
    EXPECT_EQ(qvtest::lineText(*shown.session.document, 3), "two\x81" "ab") << "EBCDIC a";

    shown.session.display.translation = Translation::Ascii;
    press(view, Qt::Key_End);
    // End stands on the last character, column 6, and two Shift+Left select columns 4 to 6: the
    // byte 0x81 and "ab".
    press(view, Qt::Key_Left, Qt::ShiftModifier, 2);
    press(view, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u2591ab"))
        << "bytes without a display form are the shaded block";
}

// Line-command mode with line numbers, the prefix area on line 1.
void enterPrefixArea(ShownView& shown) {
    shown.session.display.lineNumbers = true;
    shown.view->setWindowMode(WindowMode::LineCommand);
    shown.view->markForRepaint(REPAINT_LAYOUT);
    press(shown.view.get(), Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::Prefix);
}

TEST(PrefixEnter, RunsThePendingLineCommands) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown(numberedLines(8));
    QWidget* view = shown.view.get();
    enterPrefixArea(shown);
    press(view, Qt::Key_Down);
    QTest::keyClicks(view, "c");
    press(view, Qt::Key_Down, Qt::NoModifier, 3);
    QTest::keyClicks(view, "a");
    QGuiApplication::clipboard()->clear();
    press(view, Qt::Key_Return);
    EXPECT_EQ(lineTexts(*shown.session.document),
              (Lines{"line 1", "line 2", "line 3", "line 4", "line 5", "line 2", "line 6", "line 7", "line 8"}));
    EXPECT_TRUE(shown.session.document->has(DocFlags::Modified));
    // The copied line comes with an LF ending.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line 2\n") << "the copy goes through the clipboard";
    EXPECT_EQ(pendingTextOf(shown.session.lineCommands, 2), nullptr) << "the table is emptied";
    EXPECT_EQ(pendingTextOf(shown.session.lineCommands, 5), nullptr);
    EXPECT_EQ(shown.session.prefix.column, 1);
    EXPECT_EQ(shown.session.focus, FocusArea::Prefix);

    // The prefix line is registered again: typing goes on there.
    press(view, Qt::Key_Up, Qt::NoModifier, 3);
    QTest::keyClicks(view, "dd");
    press(view, Qt::Key_Down);
    QTest::keyClicks(view, "dd");
    press(view, Qt::Key_Return);
    EXPECT_EQ(lineTexts(*shown.session.document),
              (Lines{"line 1", "line 4", "line 5", "line 2", "line 6", "line 7", "line 8"}));
}

TEST(PrefixEnter, AnInvalidTableShowsTheBoxAndStays) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown(numberedLines(5));
    QWidget* view = shown.view.get();
    enterPrefixArea(shown);
    press(view, Qt::Key_Down);
    QTest::keyClicks(view, "cc");
    press(view, Qt::Key_Down, Qt::NoModifier, 2);
    QTest::keyClicks(view, "a");
    QString title, text;
    // The handler is set before Return because the box is modal; it reads and accepts the box so
    // the key press can return, and a cast to null skips other kinds of modal.
    qvtest::whenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) return;
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    press(view, Qt::Key_Return);
    EXPECT_EQ(title, "Line Command(s):");
    EXPECT_EQ(text, "Error!  Invalid Line Command(s)");
    EXPECT_EQ(lineTexts(*shown.session.document), numberedLines(5));
    EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));
    ASSERT_NE(pendingTextOf(shown.session.lineCommands, 2), nullptr) << "kept for correcting";
    EXPECT_EQ(*pendingTextOf(shown.session.lineCommands, 2), "cc");

    // Correcting it: a second "cc" on line 3 makes a block copy after line 4.
    press(view, Qt::Key_Up);
    QTest::keyClicks(view, "cc");
    press(view, Qt::Key_Return);
    EXPECT_EQ(lineTexts(*shown.session.document),
              (Lines{"line 1", "line 2", "line 3", "line 4", "line 2", "line 3", "line 5"}));
}

TEST(ModeMenu, ItemsSwitchModesAndSaveModesWritesThem) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownWindow shown({"abc", "def"});
    QMenu* mode = shown.window->modeMenu();
    // Width before line numbers, so the check below can see the view give room to the number
    // column.
    const int plainWidth = shown.window->view()->width();
    shown.choose(mode, QStringLiteral("Line &Numbers"));
    EXPECT_TRUE(shown.session.display.lineNumbers);
    EXPECT_GT(shown.window->view()->width(), plainWidth) << "laid out again with the number column";
    EXPECT_TRUE(shown.item(mode, QStringLiteral("Line &Numbers"))->isChecked());

    shown.choose(mode, QStringLiteral("&Line Commands"));
    EXPECT_EQ(shown.session.display.mode, WindowMode::LineCommand);
    // Check marks are also refreshed on aboutToShow, so they are read only after it.
    emit mode->aboutToShow();
    EXPECT_TRUE(shown.item(mode, QStringLiteral("&Line Commands"))->isChecked());
    EXPECT_FALSE(shown.item(mode, QStringLiteral("Command L&ine"))->isChecked());
    press(shown.window->view(), Qt::Key_Escape);
    EXPECT_EQ(shown.session.focus, FocusArea::Prefix) << "the prefix area is reachable";

    shown.choose(mode, QStringLiteral("Command L&ine"));
    EXPECT_EQ(shown.session.display.mode, WindowMode::InsertIndicator);
    EXPECT_EQ(shown.session.focus, FocusArea::Text);
    emit mode->aboutToShow();
    EXPECT_FALSE(shown.item(mode, QStringLiteral("&Line Commands"))->isChecked());
    EXPECT_TRUE(shown.item(mode, QStringLiteral("Command L&ine"))->isChecked());

    clearToneLog();
    shown.choose(mode, QStringLiteral("&Save Modes"));
    EXPECT_EQ(toneLog(), std::vector<Tone>{Tone({1500, 100})});
    // Compared with explicit length because of the zero bytes; the entry's contents are taken as a
    // whole, not field by field.
    EXPECT_EQ(readProfileEntry("KVR-QVEDIT", "Modes"), QByteArray("\x01\x00\x00\x02", 4));

    // Choosing the item while its mode is on turns it off.
    shown.choose(mode, QStringLiteral("Command L&ine"));
    EXPECT_EQ(shown.session.display.mode, WindowMode::Plain) << "chosen again: back to plain mode";
    QTest::keyClick(shown.window->view(), Qt::Key_F7, Qt::AltModifier);
    // Queued slot calls are delivered so the toggle has run before line numbers are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_FALSE(shown.session.display.lineNumbers) << "Alt+F7 toggles the line numbers";
}

// The saved Modes entry as start-up reads it: a sound one is taken, anything else
// leaves the defaults.
struct ModesCase {
    const char* name;
    QByteArray stored;
    bool taken;
};

class SavedModesTable : public testing::TestWithParam<ModesCase> {};

// The entry is written first in every case, so what earlier tests saved has no effect.
TEST_P(SavedModesTable, StartUpTakesOnlyASoundEntry) {
    ASSERT_NE(qvtest::application(), nullptr);
    writeProfileEntry("KVR-QVEDIT", "Modes", GetParam().stored);
    EditorSession session;
    loadSavedModes(session.display);
    const DisplaySettings defaults;
    EXPECT_EQ(session.display.lineNumbers, GetParam().taken);
    EXPECT_EQ(session.display.lineLengths, GetParam().taken);
    // A ruler setting is never taken from the entry in any case, sound or not.
    EXPECT_FALSE(session.display.columnsRuler);
    EXPECT_EQ(session.display.mode, GetParam().taken ? WindowMode::LineCommand : defaults.mode);
    // A refused entry leaves nothing to see in a window, so the rest runs only for the sound one.
    if (!GetParam().taken) return;

    // The window is built from a session whose settings came from the entry, showing start-up use
    // of the loaded modes.
    qvtest::fillSession(session, {"abc"});
    EditorWindow window(session);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
    emit window.modeMenu()->aboutToShow();
    for (QAction* action : window.modeMenu()->actions())
        if (action->text() == "&Line Commands" || action->text() == "Line &Numbers")
            EXPECT_TRUE(action->isChecked()) << action->text().toStdString();
    EXPECT_FALSE(window.view()->gridLayout().commandLine.height == 0) << "the command line is shown";
    EXPECT_GT(window.view()->gridLayout().lineNumbers.width, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SavedModes, SavedModesTable,
    testing::Values(ModesCase{"Sound", QByteArray("\x01\x00\x01\x01", 4), true},
                    ModesCase{"Absent", QByteArray(), false},
                    ModesCase{"TooShort", QByteArray("\x01\x00\x01", 3), false},
                    ModesCase{"TooLong", QByteArray("\x01\x00\x01\x01\x00", 5), false},
                    ModesCase{"ModeOutOfRange", QByteArray("\x01\x00\x01\x03", 4), false},
                    ModesCase{"SwitchNotZeroOrOne", QByteArray("\x02\x00\x01\x01", 4), false}),
    [](const testing::TestParamInfo<ModesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
