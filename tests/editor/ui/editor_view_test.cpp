// The editor view in-process: the hex view's paging, the cursor at and past the end of
// a line, Tab, typing in insert and overtype mode with the repaint requests they make,
// Enter, Backspace and Delete, selection with Shift, Scroll Lock and the scroll bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include "platform/tone.h"
#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::lineText;
using qvtest::lineTexts;
using qvtest::ShownView;

// Drives an EditorView shown over given lines with key presses and checks what they leave behind.
// It looks at the session's cursor, selection, lines and top line, the size of the cursor
// rectangle, the repaint requests the view logged and the tones played. ShownView supplies the
// view and its session, and tests clear the tone or repaint log just before the keys whose output
// they count. REFUSED is the tone each refused key is expected to play. inkedNumberRows reads the
// painted line-number column back from a grab of the view.
const Tone REFUSED{60, 100};

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Rows of the line-number column that hold any dark pixel.
std::vector<bool> inkedNumberRows(EditorView& view) {
    // The grab paints the widget into an image. A row counts as inked when any pixel inside the
    // column, past its first pixel and short of its last two, is darker than mid grey.
    const QImage image = view.grab().toImage();
    const GridLayout& layout = view.gridLayout();
    std::vector<bool> rows;
    // There is one entry per text row: the text height divided by the cell height.
    for (int row = 0; row < view.gridLayout().text.height / layout.cell.height; ++row) {
        bool inked = false;
        for (int y = layout.text.y + row * layout.cell.height; y < layout.text.y + (row + 1) * layout.cell.height; ++y)
            for (int x = layout.lineNumbers.x + 1; x < layout.lineNumbers.x + layout.lineNumbers.width - 2; ++x)
                if (qGray(image.pixel(x, y)) < 128) inked = true;
        rows.push_back(inked);
    }
    return rows;
}

TEST(EditorView, HexViewPagesTwelveLinesInTwentyFourRows) {
    ASSERT_NE(qvtest::application(), nullptr);
    ShownView shown(numberedLines(40));
    shown.session.display.lineNumbers = true;
    // Line numbers were switched on after the view was shown, so the layout is marked for
    // rebuilding before hex view is set.
    shown.view->markForRepaint(REPAINT_LAYOUT);
    shown.view->setHexView(true);
    // Hex view spends two rows on each line, so 24 rows page 12 lines and the cursor is two cells
    // high.
    EXPECT_EQ(pageOf(shown.session.display), 12);
    EXPECT_EQ(shown.view->textCursorArea().height(), 2 * shown.view->gridLayout().cell.height);

    const std::vector<bool> inked = inkedNumberRows(*shown.view);
    ASSERT_EQ(inked.size(), 24u);
    for (size_t row = 0; row < inked.size(); ++row)
        EXPECT_EQ(inked[row], row % 2 == 0) << "a line number stands on every second row; row " << row;

    QTest::keyClick(shown.view.get(), Qt::Key_PageDown);
    EXPECT_EQ(shown.session.document->topLine, 13u);
    EXPECT_EQ(shown.session.view.cursorLine, 13);
    for (int i = 0; i < 12; ++i) QTest::keyClick(shown.view.get(), Qt::Key_Down);
    EXPECT_EQ(shown.session.document->topLine, 14u) << "line 25 is the 13th: the page scrolls by one";
}

TEST(EditorView, RightAtTheEndMovesPastItThenBeeps) {
    ShownView shown({"abc", "x"});
    QTest::keyClick(shown.view.get(), Qt::Key_End);
    // End puts the cursor on the last character, column 3 of "abc".
    EXPECT_EQ(shown.session.view.cursorColumn, 3);
    EXPECT_EQ(shown.view->textCursorArea().width(), shown.view->gridLayout().cell.width) << "one cell in overtype";
    // The log is cleared so only the tones of the Right presses count. The first Right moves past
    // the end silently, and the second is refused.
    clearToneLog();
    QTest::keyClick(shown.view.get(), Qt::Key_Right);
    EXPECT_EQ(shown.session.view.cursorColumn, 4);
    EXPECT_TRUE(shown.session.cursor.pastEnd);
    EXPECT_EQ(shown.view->textCursorArea().width(), 2) << "a bar past the end";
    EXPECT_TRUE(toneLog().empty());
    QTest::keyClick(shown.view.get(), Qt::Key_Right);
    EXPECT_EQ(shown.session.view.cursorColumn, 4);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
    // Left leaves the past-the-end position, and the cursor turns back into a full cell.
    QTest::keyClick(shown.view.get(), Qt::Key_Left);
    EXPECT_FALSE(shown.session.cursor.pastEnd);
    EXPECT_EQ(shown.view->textCursorArea().width(), shown.view->gridLayout().cell.width);
}

TEST(EditorView, TabInOvertypeStaysWhenTheStopLiesBeyondTheLine) {
    ShownView shown({"abc"});
    // One Right from column 1 puts the cursor on column 2. The next tab stop lies beyond the
    // 3-character line, so overtype Tab leaves the cursor there and changes nothing.
    QTest::keyClick(shown.view.get(), Qt::Key_Right);
    ASSERT_EQ(shown.session.view.cursorColumn, 2);
    QTest::keyClick(shown.view.get(), Qt::Key_Tab);
    EXPECT_EQ(shown.session.view.cursorColumn, 2);
    EXPECT_EQ(lineText(*shown.session.document, 1), "abc");
    EXPECT_TRUE(shown.view->hasFocus()) << "Tab stays in the editor";
}

TEST(EditorView, OvertypeRedrawsOneCellAndCursorMovesRedrawNothing) {
    ShownView shown({"abc", "def"});
    // Overtype replaces "a" at column 1 and asks for a single text repaint of that first cell
    // before the cursor steps to column 2.
    QTest::keyClicks(shown.view.get(), "X");
    EXPECT_EQ(lineText(*shown.session.document, 1), "Xbc");
    EXPECT_TRUE(shown.session.document->has(DocFlags::Modified));
    ASSERT_EQ(shown.view->repaintLog().size(), 1u);
    const GridLayout& layout = shown.view->gridLayout();
    EXPECT_EQ(shown.view->repaintLog()[0].flags, REPAINT_TEXT);
    EXPECT_EQ(shown.view->repaintLog()[0].area, QRect(layout.text.x, layout.text.y, layout.cell.width, layout.cell.height));
    EXPECT_EQ(shown.session.view.cursorColumn, 2);

    shown.view->clearRepaintLog();
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_End, Qt::Key_Home})
        QTest::keyClick(shown.view.get(), key);
    EXPECT_TRUE(shown.view->repaintLog().empty());

    QTest::keyClick(shown.view.get(), Qt::Key_Insert);
    EXPECT_EQ(shown.view->textCursorArea().width(), 2) << "a bar in insert mode";
    // Insert mode puts YZ in front of "Xbc" at column 1, and the last repaint covers the whole
    // text area.
    QTest::keyClicks(shown.view.get(), "YZ");
    EXPECT_EQ(lineText(*shown.session.document, 1), "YZXbc");
    ASSERT_FALSE(shown.view->repaintLog().empty());
    EXPECT_EQ(shown.view->repaintLog().back().area,
              QRect(layout.text.x, layout.text.y, layout.text.width, layout.text.height))
        << "insert mode repaints the text area";
}

TEST(EditorView, TypingUnderEbcdicStoresTheInputTableByte) {
    ShownView shown({"\xC1\xC2"});
    // Under the EBCDIC translation the typed key goes through the input table and overwrites the
    // first byte; the second byte is left as it was.
    shown.session.display.translation = Translation::Ebcdic;
    QTest::keyClicks(shown.view.get(), "j");
    EXPECT_EQ(lineText(*shown.session.document, 1), "\x91\xC2");
}

TEST(EditorView, HexTypingMakesOneByteOfTwoDigits) {
    ShownView shown({std::string("\0\0", 2)});
    shown.view->setHexView(true);
    // The first digit sets the high half of the byte, 0x00 to 0x40, and the cursor stays on that
    // byte at column 1. The second digit completes 0x41 and moves the cursor to column 2.
    QTest::keyClicks(shown.view.get(), "4");
    EXPECT_EQ(lineText(*shown.session.document, 1), std::string("\x40\0", 2));
    EXPECT_EQ(shown.session.view.cursorColumn, 1);
    QTest::keyClicks(shown.view.get(), "1");
    EXPECT_EQ(lineText(*shown.session.document, 1), std::string("\x41\0", 2));
    EXPECT_EQ(shown.session.view.cursorColumn, 2);
    clearToneLog();
    // g is not a hex digit, so it is refused.
    QTest::keyClicks(shown.view.get(), "g");
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
}

TEST(EditorView, EnterSplitsAndBackspaceJoinsInInsertMode) {
    ShownView shown({"abcdef", "next"});
    QTest::keyClick(shown.view.get(), Qt::Key_Insert);
    // Three Rights take the cursor from column 1 to 4, so Enter splits before "d". Backspace at
    // column 1 of the new line joins it back and leaves the cursor at column 4.
    for (int i = 0; i < 3; ++i) QTest::keyClick(shown.view.get(), Qt::Key_Right);
    QTest::keyClick(shown.view.get(), Qt::Key_Return);
    EXPECT_EQ(lineTexts(*shown.session.document), (std::vector<std::string>{"abc", "def", "next"}));
    EXPECT_EQ(shown.session.view.cursorLine, 2);
    EXPECT_EQ(shown.session.view.cursorColumn, 1);
    QTest::keyClick(shown.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(lineTexts(*shown.session.document), (std::vector<std::string>{"abcdef", "next"}));
    EXPECT_EQ(shown.session.view.cursorLine, 1);
    EXPECT_EQ(shown.session.view.cursorColumn, 4);
}

TEST(EditorView, EnterInOvertypeDropsTheCursorByte) {
    ShownView shown({"abcdef"});
    // In overtype the byte under the cursor, "d" at column 4, is dropped by the split.
    for (int i = 0; i < 3; ++i) QTest::keyClick(shown.view.get(), Qt::Key_Right);
    QTest::keyClick(shown.view.get(), Qt::Key_Enter);
    EXPECT_EQ(lineTexts(*shown.session.document), (std::vector<std::string>{"abc", "ef"}));
}

TEST(EditorView, DeletePastTheEndJoinsAndBeepsOnTheLastLine) {
    ShownView shown({"1", "2", "333", "44", "5"});
    // Two Downs reach "333", and End and Right put the cursor past its end at column 4, where
    // Delete pulls "44" up onto it.
    for (int i = 0; i < 2; ++i) QTest::keyClick(shown.view.get(), Qt::Key_Down);
    QTest::keyClick(shown.view.get(), Qt::Key_End);
    QTest::keyClick(shown.view.get(), Qt::Key_Right);
    QTest::keyClick(shown.view.get(), Qt::Key_Delete);
    EXPECT_EQ(lineTexts(*shown.session.document), (std::vector<std::string>{"1", "2", "33344", "5"}));
    EXPECT_FALSE(shown.session.cursor.pastEnd);

    // After the join "5" is the last line, so Delete past its end has nothing to join and is
    // refused.
    QTest::keyClick(shown.view.get(), Qt::Key_Down);
    QTest::keyClick(shown.view.get(), Qt::Key_End);
    QTest::keyClick(shown.view.get(), Qt::Key_Right);
    clearToneLog();
    QTest::keyClick(shown.view.get(), Qt::Key_Delete);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
    EXPECT_EQ(shown.session.document->lineCount(), 4u);
}

TEST(EditorView, ShiftWithMovesSelectsAndPlainMovesClear) {
    ShownView shown({"abcdef", "ghi"});
    QTest::keyClick(shown.view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(shown.view.get(), Qt::Key_Down, Qt::ShiftModifier);
    const Selection& selection = shown.session.view.selection;
    EXPECT_EQ(selection.anchorLine, 1);
    EXPECT_EQ(selection.anchorColumn, 1);
    EXPECT_EQ(selection.endLine, 2);
    EXPECT_EQ(selection.endColumn, 2);
    QTest::keyClick(shown.view.get(), Qt::Key_Left);
    EXPECT_FALSE(shown.session.view.selection.active());
}

// With the keyboard the selection end follows the cursor, so the end always equals the
// cursor column after a forward move; a placement without a move (a refused Shift+Home,
// a switch of the view) must leave the cursor where the keys put it.
TEST(EditorView, KeyboardSelectionInInsertModeLeavesTheCursorWhereTheKeysPutIt) {
    ShownView shown({"abcdef", "ghijkl"});
    QTest::keyClick(shown.view.get(), Qt::Key_Insert);
    ASSERT_TRUE(shown.session.cursor.insertMode);
    QTest::keyClick(shown.view.get(), Qt::Key_Down, Qt::ShiftModifier);
    // The cursor is already at column 1, so this Shift+Home places the end without moving.
    QTest::keyClick(shown.view.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(shown.session.view.cursorColumn, 1);
    QTest::keyClick(shown.view.get(), Qt::Key_Right, Qt::ShiftModifier);
    shown.view->setHexView(true);
    EXPECT_EQ(shown.session.view.cursorColumn, 2);
    const Selection& selection = shown.session.view.selection;
    EXPECT_EQ(selection.endLine, 2);
    EXPECT_EQ(selection.endColumn, 2);
    QTest::keyClick(shown.view.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(shown.session.view.cursorColumn, 1);
    EXPECT_EQ(selection.endColumn, 1);
}

TEST(EditorView, PageDownKeepsTheScrollBarsInStep) {
    ShownView shown(numberedLines(100));
    // Either of the two scroll bars may come first, so the vertical one is picked by its
    // orientation.
    auto bars = shown.view->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    QScrollBar* vertical = bars[0]->orientation() == Qt::Vertical ? bars[0] : bars[1];
    EXPECT_EQ(vertical->maximum(), 100 - 24 + 1);
    QTest::keyClick(shown.view.get(), Qt::Key_PageDown);
    EXPECT_TRUE(qvtest::waitUntil([&] { return vertical->value() == 25; })) << "set after painting";
    for (int i = 0; i < 3; ++i) QTest::keyClick(shown.view.get(), Qt::Key_PageDown);
    EXPECT_EQ(shown.session.document->topLine, 97u);
    EXPECT_EQ(shown.session.view.cursorLine, 97);
    QTest::keyClick(shown.view.get(), Qt::Key_PageDown);
    EXPECT_EQ(shown.session.document->topLine, 97u) << "97 + 24 passes 100: the top line stays";
    EXPECT_EQ(shown.session.view.cursorLine, 100);
    clearToneLog();
    QTest::keyClick(shown.view.get(), Qt::Key_PageDown);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
}

TEST(EditorView, ScrollLockShowsTheCurrentData) {
    ShownView shown({"abcd", "ef"});
    QTest::keyClick(shown.view.get(), Qt::Key_Down);
    QString title, text;
    // The box is read and accepted from this callback while it is up, so the callback is
    // registered before the key that raises the box.
    qvtest::whenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) return;
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    QTest::keyClick(shown.view.get(), Qt::Key_ScrollLock);
    EXPECT_EQ(title, "CurrData:");
    EXPECT_EQ(text, "L=2\nR=2 C=1\ntVr=1 lVc=1");
}

}  // namespace
}  // namespace qv
