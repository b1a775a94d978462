// The editor's mouse in-process: button 1 clicks and drag selection with its automatic
// scrolling, the clicks on the indicator field, the command text and the line numbers,
// the markers of button 2, the window's F12 / Alt+F12 recall, and the ids that do nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "editor/selection_edit.h"
#include "editor/ui/editor_window.h"
#include "qt_application.h"
#include "typed_text.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::ShownView;

// Longer lines than the line count alone would give, so clicks and drags land on text.
std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i) + " of the text");
    return lines;
}

// Builds the event with both local and global positions and delivers it synchronously, so the
// view's state can be checked right after. button is the button that changed, and held is the set
// still down after the event.
void send(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
void press(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    send(widget, QEvent::MouseButtonPress, point, button, button);
}
// A move while button 1 is held, as a drag sends.
void moveHeld(QWidget* widget, QPoint point) { send(widget, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    send(widget, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}
void click(QWidget* widget, QPoint point) {
    press(widget, point);
    release(widget, point);
}

// The pixel at a quarter of cell (row, cell) of the text area, from its top-left corner.
QPoint cellPoint(const EditorView& view, int row, int cell, int quarter = 2) {
    const GridLayout& layout = view.gridLayout();
    return QPoint(layout.text.x + cell * layout.cell.width + quarter * layout.cell.width / 4,
                  layout.text.y + row * layout.cell.height + layout.cell.height / 2);
}

TEST(EditorMouse, DragFromTheLeftHalfOfTheFirstCellSelectsFromTheFirstByte) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown({"abcdefgh", "ijkl"});
    EditorView* view = shown.view.get();
    // Pressing in the left quarter of cell 0 is expected to start the selection before the first
    // byte.
    press(view, cellPoint(*view, 0, 0, 1));
    EXPECT_TRUE(view->dragging());
    moveHeld(view, cellPoint(*view, 0, 3));
    release(view, cellPoint(*view, 0, 3));
    EXPECT_FALSE(view->dragging());
    const Selection& selection = shown.session.view.selection;
    ASSERT_TRUE(hasSelection(selection));
    const SelectionRange range = orderedSelection(selection);
    EXPECT_EQ(range.startLine, 1);
    EXPECT_LE(range.startColumn, 1) << "from the line's first byte";
    EXPECT_EQ(range.endLine, 1);
    // Dragging to cell 3 ends the range at column 4, and copying it gives the four bytes "abcd".
    EXPECT_EQ(range.endColumn, 4);
    const ClipContent copied = copyRange(*shown.session.document, range);
    ASSERT_EQ(copied.records.size(), 1u);
    EXPECT_EQ(std::string(copied.records[0].begin(), copied.records[0].end()), "abcd");
    EXPECT_EQ(shown.session.view.cursorLine, 1);
    EXPECT_EQ(shown.session.view.cursorColumn, 4) << "the cursor goes where the button came up";

    // Beyond a line's end the drag takes the line break: the next line's column 0.
    press(view, cellPoint(*view, 1, 1));
    moveHeld(view, cellPoint(*view, 0, 20));
    release(view, cellPoint(*view, 0, 20));
    const SelectionRange back = orderedSelection(shown.session.view.selection);
    EXPECT_EQ(back.startLine, 2);
    EXPECT_EQ(back.startColumn, 0);
    EXPECT_EQ(back.endLine, 2);
    EXPECT_EQ(back.endColumn, 2);
}

TEST(EditorMouse, AClickPlacesTheCursorAndLeavesNoSelection) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown({"abcdefgh", "ij"});
    EditorView* view = shown.view.get();
    struct Case {
        int row, cell;
        long line, column;
    } cases[] = {{0, 5, 1, 6}, {1, 7, 2, 2} /* past the end: the line's length */, {6, 3, 2, 2} /* past the last line */};
    for (const Case& c : cases) {
        click(view, cellPoint(*view, c.row, c.cell));
        EXPECT_FALSE(hasSelection(shown.session.view.selection)) << c.row << "," << c.cell;
        EXPECT_EQ(shown.session.view.cursorLine, c.line) << c.row << "," << c.cell;
        EXPECT_EQ(shown.session.view.cursorColumn, c.column) << c.row << "," << c.cell;
        EXPECT_EQ(shown.session.focus, FocusArea::Text);
    }
}

TEST(EditorMouse, DraggingPastTheBottomScrollsUntilTheLastLineShows) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown(numberedLines(60));
    EditorView* view = shown.view.get();
    // The number of lines a page shows, used to tell when the last line has come into view.
    const long page = pageOf(shown.session.display);
    press(view, cellPoint(*view, 0, 2));
    // 200 pixels below the view, so the held drag keeps scrolling until it stops by itself.
    const QPoint below(cellPoint(*view, 0, 2).x(), view->height() + 200);
    moveHeld(view, below);
    ASSERT_TRUE(qvtest::waitUntil([&] { return long(shown.session.document->topLine) + page - 1 == 60; }, 10000))
        << "top line " << shown.session.document->topLine;
    // A further pause checks that scrolling stopped there instead of passing the last line.
    QTest::qWait(120);
    EXPECT_EQ(long(shown.session.document->topLine) + page - 1, 60) << "no scrolling past the last line";
    release(view, below);
    const SelectionRange range = orderedSelection(shown.session.view.selection);
    EXPECT_EQ(range.startLine, 1);
    EXPECT_EQ(range.startColumn, 3);
    EXPECT_EQ(range.endLine, 60) << "the drag ends at the text area's bottom edge";
}

TEST(EditorMouse, Button2HoldsTheMarkedLineTheMarkedColumnAndThePeekedLine) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown(numberedLines(30));
    shown.session.display.lineNumbers = true;
    shown.session.display.columnsRuler = true;
    shown.view->markForRepaint(REPAINT_LAYOUT);
    EditorView* view = shown.view.get();
    const GridLayout& layout = view->gridLayout();
    const QPoint number(layout.lineNumbers.x + layout.cell.width, cellPoint(*view, 11, 0).y());
    // The seven cells of that number, starting half a cell in, where its marker is drawn.
    const QRect numberCells(layout.lineNumbers.x + layout.cell.width / 2, cellPoint(*view, 11, 0).y() - layout.cell.height / 2,
                            7 * layout.cell.width, layout.cell.height);
    // The share of pixels in those cells darker than mid grey, used to tell an inverted number
    // from a plain one.
    const auto darkShare = [&](const QImage& image) {
        int dark = 0;
        for (int y = numberCells.top(); y <= numberCells.bottom(); ++y)
            for (int x = numberCells.left(); x <= numberCells.right(); ++x) dark += qGray(image.pixel(x, y)) < 128;
        return double(dark) / (numberCells.width() * numberCells.height());
    };
    const QImage before = view->grab().toImage();
    press(view, number, Qt::RightButton);
    EXPECT_EQ(view->markedLine(), 12);
    // A short wait lets the repaint happen before the grab.
    QTest::qWait(20);
    const QImage marked = view->grab().toImage();
    EXPECT_LT(darkShare(before), 0.4);
    EXPECT_GT(darkShare(marked), 0.6) << "line 12's number is drawn inverted";
    release(view, number, Qt::RightButton);
    EXPECT_EQ(view->markedLine(), -1);
    QTest::qWait(20);
    EXPECT_EQ(view->grab().toImage(), before) << "the marker is gone";

    // Cell 4 of the ruler is column 5.
    const QPoint ruler(cellPoint(*view, 0, 4).x(), layout.ruler.y + layout.cell.height);
    press(view, ruler, Qt::RightButton);
    EXPECT_EQ(view->markedColumn(), 5);
    release(view, ruler, Qt::RightButton);
    EXPECT_EQ(view->markedColumn(), -1);

    press(view, cellPoint(*view, 2, 1), Qt::RightButton);
    EXPECT_EQ(view->peekedLine(), -1) << "no peeking in the text view";
    release(view, cellPoint(*view, 2, 1), Qt::RightButton);
    view->setHexView(true);
    press(view, cellPoint(*view, 2, 1), Qt::RightButton);
    EXPECT_EQ(view->peekedLine(), 2) << "two rows per line in the hex view";
    release(view, cellPoint(*view, 2, 1), Qt::RightButton);
    EXPECT_EQ(view->peekedLine(), -1);
}

TEST(EditorMouse, ClicksOnTheIndicatorTheCommandTextAndTheLineNumbers) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown(numberedLines(30));
    shown.session.display.lineNumbers = true;
    EditorView* view = shown.view.get();
    view->setWindowMode(WindowMode::LineCommand);
    const GridLayout& layout = view->gridLayout();
    const int commandY = layout.commandLine.y + layout.cell.height / 2;
    // Two cells from the command row's right end, inside the indicator field.
    const QPoint indicator(layout.commandLine.x + layout.commandLine.width - layout.cell.width * 2, commandY);
    // Starting from Page, each click is expected to go to the next amount, and the third click
    // comes back to Page.
    const ScrollAmount expected[] = {ScrollAmount::Half, ScrollAmount::Cursor, ScrollAmount::Page};
    for (const ScrollAmount amount : expected) {
        click(view, indicator);
        EXPECT_EQ(shown.session.display.scrollAmount, amount);
    }

    setCommandText(shown.session.command, U"locate 5");
    const int prompt = int(commandPrompt(WindowMode::LineCommand).size());
    // Two pixels into the cell after the prompt and three text cells, which is column 4.
    click(view, QPoint(layout.commandLine.x + (prompt + 3) * layout.cell.width + 2, commandY));
    EXPECT_EQ(shown.session.focus, FocusArea::CommandLine);
    EXPECT_EQ(shown.session.command.column, 4);
    click(view, QPoint(layout.commandLine.x + (prompt + 40) * layout.cell.width + 2, commandY));
    // "locate 5" has eight bytes, so a click far past it stops at column 8.
    EXPECT_EQ(shown.session.command.column, 8) << "no further than the text's end in overtype";

    click(view, QPoint(layout.lineNumbers.x + layout.cell.width, cellPoint(*view, 6, 0).y()));
    EXPECT_EQ(shown.session.focus, FocusArea::Prefix);
    EXPECT_EQ(shown.session.prefix.line, 7);
    EXPECT_EQ(shown.session.prefix.column, 1);

    view->setWindowMode(WindowMode::InsertIndicator);
    const bool insert = shown.session.cursor.insertMode;
    click(view, QPoint(view->gridLayout().commandLine.x + view->gridLayout().commandLine.width - 2 * layout.cell.width,
                       commandY));
    EXPECT_NE(shown.session.cursor.insertMode, insert) << "the indicator swaps insert and overtype";
}

TEST(EditorWindowCommands, F12RecallsCommandsInLineCommandModeOnly) {
    ASSERT_NE(qvtest::application(), nullptr);
    EditorSession session;
    qvtest::fillSession(session, {"abc"});
    EditorWindow window(session);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    // One more command than the history holds, so the first one is dropped.
    for (int i = 1; i <= 26; ++i) rememberCommand(session.history, U"command " + qvtest::latin1(std::to_string(i)));
    ASSERT_EQ(session.history.entries.size(), COMMAND_HISTORY_SIZE);

    // Outside line-command mode, F12 neither moves the focus nor fills the command line.
    QTest::keyClick(window.view(), Qt::Key_F12);
    EXPECT_EQ(session.focus, FocusArea::Text) << "nothing outside line-command mode";
    EXPECT_TRUE(session.command.text.empty());

    window.runCommand(CMD_LINE_COMMAND_MODE);
    QTest::keyClick(window.view(), Qt::Key_F12);
    EXPECT_EQ(session.focus, FocusArea::CommandLine);
    EXPECT_EQ(session.command.text, U"command 26");
    // Alt+F12 is expected to give "command 2", the oldest entry left after "command 1" was
    // dropped.
    QTest::keyClick(window.view(), Qt::Key_F12, Qt::AltModifier);
    EXPECT_EQ(session.command.text, U"command 2") << "the 26th command took the oldest entry's place";
}

TEST(EditorWindowCommands, IdsWithoutActionDoNothing) {
    ASSERT_NE(qvtest::application(), nullptr);
    EditorSession session;
    qvtest::fillSession(session, {"abc"});
    EditorWindow window(session);
    window.show();
    // Each id is run in turn, and afterwards the text must be unchanged and the document not
    // marked modified.
    for (const int id : {119, 121, 127, 509, 510}) window.runCommand(id);
    EXPECT_EQ(qvtest::lineText(*session.document, 1), "abc");
    EXPECT_FALSE(session.document->has(DocFlags::Modified));
}

}  // namespace
}  // namespace qv
