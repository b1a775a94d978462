// The editor window's three input areas in-process: Esc in each mode and back, the
// command line's keys, offset, history and repaint requests, the indicator field of
// both modes as painted, the prefix cursor with its scrolling and typed line commands,
// and commands 136 and 137 of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "editor/ui/editor_window.h"
#include "platform/tone.h"
#include "qt_application.h"
#include "typed_text.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::ShownView;

// The tone the view logs when it refuses a key; each refusal is expected to add exactly one of
// these to the tone log.
const Tone REFUSED{60, 100};

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Line numbers are set before the mode, and the layout is then marked for repaint, so the grid has
// (or lacks) the prefix area before any key is pressed. The repaint log is cleared last, so a test
// sees only the requests its own keys cause.
void setUp(ShownView& shown, WindowMode mode, bool lineNumbers) {
    shown.session.display.lineNumbers = lineNumbers;
    shown.view->setWindowMode(mode);
    shown.view->markForRepaint(REPAINT_LAYOUT);
    shown.view->clearRepaintLog();
}

void press(ShownView& shown, Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(shown.view.get(), key);
}

// Gives the command row as a QRect, so it can be compared directly with repaint request areas and
// cursor rectangles.
QRect commandRow(const ShownView& shown) {
    const PixelRect& row = shown.view->gridLayout().commandLine;
    return QRect(row.x, row.y, row.width, row.height);
}

// Where the cursor of each area is expected: the prefix cell of a visible line and
// column, the command cell after the prompt.
QRect prefixCell(const ShownView& shown, long line, int column) {
    // The first prefix column starts half a cell into the line-number area.
    const GridLayout& layout = shown.view->gridLayout();
    const long row = (line - long(shown.session.document->topLine));
    return QRect(layout.lineNumbers.x + layout.cell.width / 2 + (column - 1) * layout.cell.width,
                 layout.lineNumbers.y + int(row) * layout.cell.height, layout.cell.width, layout.cell.height);
}

// Cells count from 0 at the command row's left edge. The prompt's length plus the column less one
// gives the cursor's cell, as at the Esc test's prompt + 3 for column 4.
int commandCellX(const ShownView& shown, long cell) {
    return shown.view->gridLayout().commandLine.x + int(cell) * shown.view->gridLayout().cell.width;
}

// One parameter set per mode. focusAfterEachEsc holds the focus expected after each successive
// Esc, and name becomes the test's name.
struct EscapeCase {
    const char* name;
    WindowMode mode;
    bool lineNumbers;
    bool insertMode;
    std::vector<FocusArea> focusAfterEachEsc;
};

class EditorEscapeKey : public testing::TestWithParam<EscapeCase> {};

TEST_P(EditorEscapeKey, MovesBetweenTheAreasAndBack) {
    ASSERT_NE(qvtest::application(), nullptr);
    const EscapeCase& c = GetParam();
    ShownView shown(numberedLines(30));
    setUp(shown, c.mode, c.lineNumbers);
    // With "abc" already on the command line, Esc from the text area should put the command cursor
    // after it, at column 4.
    shown.session.command.text = U"abc";
    if (c.insertMode) press(shown, Qt::Key_Insert);
    press(shown, Qt::Key_Down, 2);
    press(shown, Qt::Key_Right, 3);
    const QRect textCursor = shown.view->textCursorArea();
    // Clears the tones left by the setup keys, so the final check covers only the Esc presses.
    clearToneLog();
    for (size_t i = 0; i < c.focusAfterEachEsc.size(); ++i) {
        // The focus before the Esc is kept because the command column is checked only on the step
        // from the text area.
        const FocusArea before = shown.session.focus;
        press(shown, Qt::Key_Escape);
        const FocusArea now = shown.session.focus;
        ASSERT_EQ(now, c.focusAfterEachEsc[i]) << "after Esc number " << i + 1;
        const QRect cursor = shown.view->textCursorArea();
        ASSERT_FALSE(cursor.isEmpty()) << "the cursor shows in the focus area";
        if (now == FocusArea::Prefix) {
            EXPECT_EQ(shown.session.prefix.line, 3) << "the prefix area of the cursor line";
            EXPECT_EQ(cursor, prefixCell(shown, 3, 1));
        }
        if (now == FocusArea::CommandLine && before == FocusArea::Text) {
            EXPECT_EQ(shown.session.command.column, 4) << "after the command text";
            // The cursor cell is the prompt's cells plus column 4 less one, for example the prompt
            // + 3.
            const long prompt = long(commandPrompt(c.mode).size());
            EXPECT_EQ(cursor.x(), commandCellX(shown, prompt + 3));
            EXPECT_EQ(cursor.y(), commandRow(shown).y());
        }
        if (now == FocusArea::Text) {
            EXPECT_EQ(shown.session.view.cursorColumn, 4) << "the text cursor kept its place";
        }
    }
    // Insert-indicator mode is expected to spend its first Esc leaving insert mode. In every other
    // case, the insert state set by Insert survives the Escs.
    EXPECT_EQ(shown.session.cursor.insertMode, c.insertMode && c.mode != WindowMode::InsertIndicator);
    EXPECT_EQ(shown.view->textCursorArea().topLeft(), textCursor.topLeft()) << "back at the text cursor";
    EXPECT_TRUE(toneLog().empty());
}

// In plain mode, one Esc keeps the text focus. In line-command mode, the prefix area is skipped
// without line numbers. In insert-indicator mode, a first Esc in insert mode only leaves insert
// mode and keeps the text focus.
INSTANTIATE_TEST_SUITE_P(
    Modes, EditorEscapeKey,
    testing::Values(EscapeCase{"PlainDoesNothing", WindowMode::Plain, true, false, {FocusArea::Text}},
                    EscapeCase{"LineCommandsWithNumbers", WindowMode::LineCommand, true, false,
                               {FocusArea::Prefix, FocusArea::CommandLine, FocusArea::Text}},
                    EscapeCase{"LineCommandsWithoutNumbers", WindowMode::LineCommand, false, true,
                               {FocusArea::CommandLine, FocusArea::Text}},
                    EscapeCase{"InsertIndicatorLeavesInsertModeFirst", WindowMode::InsertIndicator, false, true,
                               {FocusArea::Text, FocusArea::CommandLine, FocusArea::Text}},
                    EscapeCase{"InsertIndicatorInOvertype", WindowMode::InsertIndicator, true, false,
                               {FocusArea::CommandLine, FocusArea::Text}}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// text and column are the expected command text and cursor column after the step. refused means
// exactly one REFUSED tone is expected.
struct CommandStep {
    Qt::Key key;
    const char* typed;  // typed instead of a key when not null
    const char* text;
    long column;
    bool refused;
};

TEST(EditorCommandLine, KeysEditTheTextAndRedrawTheCommandLineOnly) {
    ShownView shown({"abc"});
    setUp(shown, WindowMode::LineCommand, false);
    // In line-command mode without line numbers, one Esc goes straight from the text to the
    // command line.
    press(shown, Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::CommandLine);
    shown.view->clearRepaintLog();
    // The trace starts in overtype. Typing "find x" leaves the column at 7, after six bytes, where
    // Right is refused; Left and Backspace are refused at column 1. "F" overwrites the "f". Delete
    // at 2 removes the "i". Insert switches to insert mode, so "i" is inserted back. Delete at the
    // end is refused, and Backspace removes the "x".
    const std::vector<CommandStep> steps = {
        {Qt::Key_unknown, "find x", "find x", 7, false},
        {Qt::Key_Right, nullptr, "find x", 7, true},
        {Qt::Key_Home, nullptr, "find x", 1, false},
        {Qt::Key_Left, nullptr, "find x", 1, true},
        {Qt::Key_Backspace, nullptr, "find x", 1, true},
        {Qt::Key_unknown, "F", "Find x", 2, false},
        {Qt::Key_Delete, nullptr, "Fnd x", 2, false},
        {Qt::Key_Insert, nullptr, "Fnd x", 2, false},
        {Qt::Key_unknown, "i", "Find x", 3, false},
        {Qt::Key_End, nullptr, "Find x", 7, false},
        {Qt::Key_Delete, nullptr, "Find x", 7, true},
        {Qt::Key_Backspace, nullptr, "Find ", 6, false},
        {Qt::Key_Left, nullptr, "Find ", 5, false},
        {Qt::Key_Right, nullptr, "Find ", 6, false},
    };
    for (const CommandStep& step : steps) {
        clearToneLog();
        if (step.typed != nullptr) QTest::keyClicks(shown.view.get(), step.typed);
        else press(shown, step.key);
        const std::string label =
            step.typed != nullptr ? std::string("typing ") + step.typed : "key " + std::to_string(step.key);
        EXPECT_EQ(shown.session.command.text, qvtest::latin1(step.text)) << label;
        EXPECT_EQ(shown.session.command.column, step.column) << label;
        EXPECT_EQ(toneLog(), step.refused ? std::vector<Tone>{REFUSED} : std::vector<Tone>{}) << label;
    }
    // Command-line keys leave the text cursor and the document alone.
    EXPECT_EQ(shown.session.view.cursorColumn, 1) << "the text cursor did not move";
    EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));
    ASSERT_FALSE(shown.view->repaintLog().empty());
    // Every request is for the command line alone and covers exactly its row.
    for (const EditorView::RepaintRequest& request : shown.view->repaintLog()) {
        EXPECT_EQ(request.flags, REPAINT_COMMAND_LINE);
        EXPECT_EQ(request.area, commandRow(shown));
    }
    const QRect cursor = shown.view->textCursorArea();
    // Insert mode was switched on by the Insert step, so the cursor is a two-pixel bar.
    EXPECT_EQ(cursor.width(), 2) << "a bar in insert mode";
    // This assumes the prompt takes four cells in this mode; adding column 6 less one gives cell 4
    // + 5.
    EXPECT_EQ(cursor.x(), commandCellX(shown, 4 + 5));
}

TEST(EditorCommandLine, LongTextScrollsWithinTheRow) {
    ShownView shown({"abc"});
    setUp(shown, WindowMode::InsertIndicator, false);
    press(shown, Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::CommandLine);
    std::string text;
    // 249 bytes cycling through a to z fill the text to the length at which a further byte is
    // refused.
    for (int i = 0; i < 249; ++i) text += char('a' + i % 26);
    QTest::keyClicks(shown.view.get(), QString::fromStdString(text));
    ASSERT_EQ(shown.session.command.text, qvtest::latin1(text));
    const CommandEntry& entry = shown.session.command;
    // For example, with 80 columns, 71 cells show and the expected offset is 249 - 71 = 178.
    const long shownCells = shown.session.display.columns - 1 - 7 - 1;  // less prompt, indicator and its margin
    // With the text full, the column stays on the 249th byte instead of moving to 250.
    EXPECT_EQ(entry.column, 249);
    EXPECT_EQ(entry.offset, 249 - shownCells);
    const QRect row = commandRow(shown);
    const int cw = shown.view->gridLayout().cell.width;
    // The cursor sits on the last text cell shown: one prompt cell plus shownCells - 1.
    EXPECT_EQ(shown.view->textCursorArea().x(), commandCellX(shown, 1 + shownCells - 1)) << "the last cell shown";
    EXPECT_LT(shown.view->textCursorArea().right(), row.right() - 7 * cw) << "clear of the indicator field";

    clearToneLog();
    // Insert switches to insert mode, so "z" would add a 250th byte; it is refused instead and the
    // text is unchanged.
    press(shown, Qt::Key_Insert);
    QTest::keyClicks(shown.view.get(), "z");
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED}) << "no 250th character";
    EXPECT_EQ(entry.text, qvtest::latin1(text));

    shown.view->clearRepaintLog();
    // Left stays within the shown cells, so the offset is unchanged and nothing is redrawn. Home
    // brings the offset to 0, so the shown text shifts and exactly one command-line repaint
    // follows.
    press(shown, Qt::Key_Left);
    EXPECT_TRUE(shown.view->repaintLog().empty()) << "a move inside the row redraws nothing";
    press(shown, Qt::Key_Home);
    EXPECT_EQ(entry.offset, 0);
    EXPECT_EQ(shown.view->textCursorArea().x(), commandCellX(shown, 1));
    ASSERT_EQ(shown.view->repaintLog().size(), 1u);
    EXPECT_EQ(shown.view->repaintLog()[0].flags, REPAINT_COMMAND_LINE) << "the text shifted";
    press(shown, Qt::Key_End);
    EXPECT_EQ(entry.offset, 249 - shownCells);
}

TEST(EditorCommandLine, EnterKeepsTheTextAndUpDownRecallIt) {
    ShownView shown({"abc"});
    setUp(shown, WindowMode::LineCommand, false);
    press(shown, Qt::Key_Escape);
    clearToneLog();
    // With an empty history, Up has nothing to recall and is refused.
    press(shown, Qt::Key_Up);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED}) << "no history yet";
    // Neither is a command: each Enter reports it in a box.
    std::vector<QString> reported;
    // Each Enter opens a modal box, so a handler is armed before each one. It records the box's
    // title and closes the box, which lets Enter return.
    const auto closeReport = [&] {
        qvtest::whenModalShown([&](QWidget* modal) {
            reported.push_back(modal->windowTitle());
            modal->close();
        });
    };
    QTest::keyClicks(shown.view.get(), "one");
    closeReport();
    press(shown, Qt::Key_Return);
    // Enter empties the command line and puts the column back at 1, after storing the text in the
    // history.
    EXPECT_EQ(shown.session.command.text, U"");
    EXPECT_EQ(shown.session.command.column, 1);
    QTest::keyClicks(shown.view.get(), "two");
    closeReport();
    // The keypad's Enter is expected to act like Return.
    press(shown, Qt::Key_Enter);
    EXPECT_EQ(reported, (std::vector<QString>{"Command Unknown:", "Command Unknown:"}));
    // Up recalls the newest entry first, with the column at 1. A second Up goes back to "one", and
    // Down returns to "two".
    press(shown, Qt::Key_Up);
    EXPECT_EQ(shown.session.command.text, U"two");
    EXPECT_EQ(shown.session.command.column, 1);
    press(shown, Qt::Key_Up);
    EXPECT_EQ(shown.session.command.text, U"one");
    press(shown, Qt::Key_Down);
    EXPECT_EQ(shown.session.command.text, U"two");
    EXPECT_EQ(shown.session.focus, FocusArea::CommandLine);
}

// Cells of the indicator field as painted: the white run along the command row's second
// pixel row, above the glyphs (the row itself is black, the prompt white on black).
int paintedIndicatorCells(ShownView& shown) {
    // Grabs the painted view, so the count reflects actual pixels rather than the session's state.
    const QImage image = shown.view->grab().toImage();
    const QRect row = commandRow(shown);
    int white = 0;
    for (int x = row.left(); x <= row.right(); ++x)
        if (qGray(image.pixel(x, row.top() + 1)) > 200) ++white;
    const int cw = shown.view->gridLayout().cell.width;
    // The run is rounded to whole cells; for example, with 8-pixel cells, 38 white pixels give (38
    // + 4) / 8 = 5.
    return (white + cw / 2) / cw;
}

TEST(EditorCommandLine, IndicatorFieldOfBothModes) {
    ShownView shown({"abc"});
    setUp(shown, WindowMode::LineCommand, false);
    EXPECT_EQ(paintedIndicatorCells(shown), 5) << "PAGE";
    // The scroll amount is changed directly, so the command line is marked for repaint before the
    // next grab.
    shown.session.display.scrollAmount = ScrollAmount::Cursor;
    shown.view->markForRepaint(REPAINT_COMMAND_LINE);
    EXPECT_EQ(paintedIndicatorCells(shown), 4) << "CSR";
    shown.view->setWindowMode(WindowMode::InsertIndicator);
    EXPECT_EQ(paintedIndicatorCells(shown), 0) << "empty in overtype";
    shown.view->clearRepaintLog();
    // Insert in the text area switches to insert mode, and the first request it causes repaints
    // the command line, where the indicator shows it.
    press(shown, Qt::Key_Insert);
    ASSERT_FALSE(shown.view->repaintLog().empty());
    EXPECT_EQ(shown.view->repaintLog()[0].flags, REPAINT_COMMAND_LINE);
    EXPECT_EQ(paintedIndicatorCells(shown), 7) << "INSERT";
}

TEST(EditorPrefixArea, CursorMovesTypesAndScrollsThePage) {
    ShownView shown(numberedLines(60));
    // 60 lines are more than a page, so moving the prefix cursor down must scroll.
    setUp(shown, WindowMode::LineCommand, true);
    press(shown, Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::Prefix);
    clearToneLog();
    press(shown, Qt::Key_Left);
    press(shown, Qt::Key_Up);
    EXPECT_EQ(toneLog(), (std::vector<Tone>{REFUSED, REFUSED})) << "column 1 and line 1 are the ends";
    press(shown, Qt::Key_Right, 6);
    EXPECT_EQ(shown.session.prefix.column, 7);
    clearToneLog();
    press(shown, Qt::Key_Right);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED}) << "no column 8";
    EXPECT_EQ(shown.view->textCursorArea(), prefixCell(shown, 1, 7));

    shown.view->clearRepaintLog();
    // Thirty Downs move the prefix line from 1 to 31, and the page's top line is expected to
    // follow to 8.
    press(shown, Qt::Key_Down, 30);
    EXPECT_EQ(shown.session.prefix.line, 31);
    EXPECT_EQ(shown.session.document->topLine, 8u) << "the page follows the prefix line";
    EXPECT_EQ(shown.view->textCursorArea(), prefixCell(shown, 31, 7));
    // Back to column 1, so the typed command starts at the field's first cell.
    press(shown, Qt::Key_Left, 6);

    shown.view->clearRepaintLog();
    QTest::keyClicks(shown.view.get(), "dd");
    EXPECT_EQ(*pendingTextOf(shown.session.lineCommands, 31), "dd");
    EXPECT_EQ(shown.session.prefix.column, 3);
    ASSERT_FALSE(shown.view->repaintLog().empty());
    for (const EditorView::RepaintRequest& request : shown.view->repaintLog())
        EXPECT_EQ(request.flags, REPAINT_LINE_NUMBERS) << "typing redraws the line numbers only";
    EXPECT_EQ(shown.session.document->lineCount(), 60u) << "nothing runs yet";
    EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));

    const QImage image = shown.view->grab().toImage();
    const QRect field = prefixCell(shown, 31, 6);
    EXPECT_LT(qGray(image.pixel(field.center().x(), field.top() + 1)), 60) << "the line command stands white on black";
    const QRect plain = prefixCell(shown, 30, 6);
    EXPECT_GT(qGray(image.pixel(plain.center().x(), plain.top() + 1)), 200) << "other numbers stay black on white";

    press(shown, Qt::Key_Escape, 2);
    EXPECT_EQ(shown.session.focus, FocusArea::Text);
    EXPECT_EQ(shown.session.document->topLine, 1u) << "back at the text cursor on line 1";
}

TEST(EditorWindowModes, CommandsSwitchTheModeAndLeaveAreasThatGo) {
    ASSERT_NE(qvtest::application(), nullptr);
    EditorSession session;
    qvtest::fillSession(session, {"abc", "def"});
    session.display.lineNumbers = true;
    EditorWindow window(session);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    // The height in plain mode, to compare against after a command row is added and removed.
    const int plainHeight = window.view()->height();

    window.runCommand(CMD_LINE_COMMAND_MODE);
    EXPECT_EQ(session.display.mode, WindowMode::LineCommand);
    EXPECT_GT(window.view()->height(), plainHeight) << "a row for the command line";
    QTest::keyClick(window.view(), Qt::Key_Escape);
    EXPECT_EQ(session.focus, FocusArea::Prefix);
    // Turning line numbers off and relaying the view removes the prefix area, so the focus must
    // leave it for the text.
    session.display.lineNumbers = false;
    window.view()->markForRepaint(REPAINT_LAYOUT);
    EXPECT_EQ(session.focus, FocusArea::Text) << "no prefix area without line numbers";
    session.display.lineNumbers = true;
    window.view()->markForRepaint(REPAINT_LAYOUT);
    QTest::keyClick(window.view(), Qt::Key_Escape);
    EXPECT_EQ(session.focus, FocusArea::Prefix);

    window.runCommand(CMD_INSERT_INDICATOR_MODE);
    EXPECT_EQ(session.display.mode, WindowMode::InsertIndicator);
    EXPECT_EQ(session.focus, FocusArea::Text) << "insert-indicator mode has no prefix area";
    QTest::keyClick(window.view(), Qt::Key_Escape);
    EXPECT_EQ(session.focus, FocusArea::CommandLine);

    // The same command again leaves insert-indicator mode for plain mode, and the command row's
    // height goes with it.
    window.runCommand(CMD_INSERT_INDICATOR_MODE);
    EXPECT_EQ(session.display.mode, WindowMode::Plain);
    EXPECT_EQ(session.focus, FocusArea::Text);
    EXPECT_EQ(window.view()->height(), plainHeight);
    // In overtype at column 1, "X" replaces the "a", which shows the text area has the keys again.
    QTest::keyClicks(window.view(), "X");
    EXPECT_EQ(qvtest::lineText(*session.document, 1), "Xbc") << "the text area has the keyboard again";
}

}  // namespace
}  // namespace qv
