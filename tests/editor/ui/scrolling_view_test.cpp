// Scrolling in the editor view in-process: Page Up/Down and F7/F8 with and without Shift,
// F10/F11 by the scroll amount of line-command mode, the prefix line and the command
// line's focus, the keys that do nothing, the window's scroll commands, the scroll bars' steps with their beeps and the
// removed cursor, and the bars' ranges once the view has painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "editor/ui/editor_window.h"
#include "platform/tone.h"
#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::ShownView;

// The tone logged for every refused scroll in these tests.
const Tone REFUSED{60, 100};

std::vector<std::string> linesOf(int count, size_t length) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        std::string text = "line " + std::to_string(i);
        text.resize(std::max(length, text.size()), '.');
        lines.push_back(text);
    }
    return lines;
}

void press(ShownView& shown, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(shown.view.get(), key, modifiers);
}

// Returns the view's first scroll bar of that orientation, or null when it has none.
QScrollBar* barOf(ShownView& shown, Qt::Orientation orientation) {
    for (QScrollBar* bar : shown.view->findChildren<QScrollBar*>())
        if (bar->orientation() == orientation) return bar;
    return nullptr;
}

// Puts the top line and the cursor where a case starts, as earlier scrolling would have.
void startAt(ShownView& shown, long top, long cursorLine) {
    // scrollTop takes a distance, not a target, so the current top is subtracted: going from top 1
    // to 90 is a distance of 89, with the page size taken from the display settings.
    Document& document = *shown.session.document;
    scrollTop(document, top - long(document.topLine), uint32_t(pageOf(shown.session.display)));
    shown.session.view.cursorLine = cursorLine;
    // Placing the text cursor after setting cursorLine puts it on screen as scrolling would have.
    shown.view->placeTextCursor();
}

long top(const ShownView& shown) { return long(shown.session.document->topLine); }

// Runs the same case for PageUp/PageDown and for F7/F8, which must scroll alike.
class PageKeys : public testing::TestWithParam<std::pair<Qt::Key, Qt::Key>> {};

TEST_P(PageKeys, ScrollByAPageAndBeepAtTheEnds) {
    ASSERT_NE(qvtest::application(), nullptr);
    const auto [up, down] = GetParam();
    ShownView shown(linesOf(100, 10));
    // End puts the cursor on column 10, the end of each 10-character line, and the page keys keep
    // that column.
    press(shown, Qt::Key_End);
    // The page is 24 rows: top 1 becomes 25, the cursor moves the same 24 lines to 25, and the
    // first line after the window is 25 + 24 = 49.
    press(shown, down);
    EXPECT_EQ(top(shown), 25);
    EXPECT_EQ(shown.session.view.cursorLine, 25);
    EXPECT_EQ(shown.session.view.cursorColumn, 10) << "the preferred column";
    EXPECT_EQ(shown.session.document->lineAfterWindow, 49u);
    startAt(shown, 90, 95);
    clearToneLog();
    // The cursor still moves from 95 to the last line, 100, so this press is not refused and logs
    // no tone.
    press(shown, down);
    EXPECT_EQ(top(shown), 90) << "90 + 24 passes the last line: the top stays";
    EXPECT_EQ(shown.session.view.cursorLine, 100);
    EXPECT_TRUE(toneLog().empty());
    press(shown, down);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED}) << "on the last line";
    // Up moves both the top and the cursor by 24: the top from 90 to 66 and the cursor from 100 to
    // 76.
    press(shown, up);
    EXPECT_EQ(top(shown), 66);
    EXPECT_EQ(shown.session.view.cursorLine, 76);
    startAt(shown, 1, 1);
    clearToneLog();
    press(shown, up);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
    EXPECT_FALSE(shown.view->textCursorArea().isEmpty()) << "the cursor is placed again after a refusal";
}

INSTANTIATE_TEST_SUITE_P(Scrolling, PageKeys,
                         testing::Values(std::pair{Qt::Key_PageUp, Qt::Key_PageDown}, std::pair{Qt::Key_F7, Qt::Key_F8}));

TEST(ScrollingView, ShiftExtendsTheSelectionAndPlainScrollsClearIt) {
    ShownView shown(linesOf(100, 10));
    // Right moves the cursor to column 2, where the shifted PageDown sets the anchor.
    press(shown, Qt::Key_Right, Qt::NoModifier);
    press(shown, Qt::Key_PageDown, Qt::ShiftModifier);
    const Selection& selection = shown.session.view.selection;
    EXPECT_EQ(selection.anchorLine, 1);
    EXPECT_EQ(selection.anchorColumn, 2);
    EXPECT_EQ(selection.endLine, 25);
    EXPECT_EQ(selection.endColumn, 2);
    // Shift+F8 extends the same selection by another page, from 25 to 49, and Shift+F7 takes it
    // back to 25.
    press(shown, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(selection.anchorLine, 1) << "the anchor stays";
    EXPECT_EQ(selection.endLine, 49);
    press(shown, Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(selection.endLine, 25);
    // A plain PageUp drops the selection and moves the cursor from 25 back to 1.
    press(shown, Qt::Key_PageUp);
    EXPECT_FALSE(selection.active());
    EXPECT_EQ(shown.session.view.cursorLine, 1);

    press(shown, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(selection.active());
    press(shown, Qt::Key_F11);
    EXPECT_FALSE(selection.active()) << "scrolling sideways clears the selection";
}

TEST(ScrollingView, FiveAndShiftedTenAndElevenDoNothing) {
    // Lines of 200 columns leave room to scroll sideways, so any key that did scroll would change
    // leftColumn.
    ShownView shown(linesOf(100, 200));
    startAt(shown, 20, 30);
    // The selection gives endColumn a value that a handled key would change.
    press(shown, Qt::Key_Right, Qt::ShiftModifier);
    const ViewState before = shown.session.view;
    // The repaint and tone logs are cleared so that any reaction to the three keys would show in
    // them.
    shown.view->clearRepaintLog();
    clearToneLog();
    press(shown, Qt::Key_F5);
    press(shown, Qt::Key_F10, Qt::ShiftModifier);
    press(shown, Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(top(shown), 20);
    EXPECT_EQ(shown.session.view.cursorLine, before.cursorLine);
    EXPECT_EQ(shown.session.view.cursorColumn, before.cursorColumn);
    EXPECT_EQ(shown.session.view.leftColumn, before.leftColumn);
    EXPECT_EQ(shown.session.view.selection.endColumn, before.selection.endColumn);
    EXPECT_TRUE(shown.view->repaintLog().empty());
    EXPECT_TRUE(toneLog().empty());
    EXPECT_FALSE(shown.session.document->has(DocFlags::Modified));
}

TEST(ScrollingView, SidewaysByTheAmountOfLineCommandModeOnly) {
    ShownView shown(linesOf(30, 300));
    // The Half amount is set outside line-command mode, and F11 still moves from 1 to 81.
    shown.view->setScrollAmount(ScrollAmount::Half);
    press(shown, Qt::Key_F11);
    EXPECT_EQ(shown.session.view.leftColumn, 81) << "outside line-command mode a page of columns";
    EXPECT_EQ(shown.session.view.cursorColumn, 81);
    // F10 takes the left column from 81 back to 1.
    press(shown, Qt::Key_F10);
    EXPECT_EQ(shown.session.view.leftColumn, 1);

    shown.view->setWindowMode(WindowMode::LineCommand);
    EXPECT_EQ(shown.session.display.scrollAmount, ScrollAmount::Page) << "line-command mode starts with PAGE";
    // Half is set again after the mode switch; here F11 moves from 1 to 41.
    shown.view->setScrollAmount(ScrollAmount::Half);
    press(shown, Qt::Key_F11);
    EXPECT_EQ(shown.session.view.leftColumn, 41) << "HALF of 80 columns";
    EXPECT_EQ(shown.session.view.cursorColumn, 41);
    // Two Rights take the cursor from 41 to 43 before F11.
    shown.view->setScrollAmount(ScrollAmount::Cursor);
    press(shown, Qt::Key_Right);
    press(shown, Qt::Key_Right);
    press(shown, Qt::Key_F11);
    EXPECT_EQ(shown.session.view.leftColumn, 43) << "CSR: the cursor's column becomes the left column";
    press(shown, Qt::Key_F10);
    EXPECT_EQ(shown.session.view.leftColumn, 1) << "CSR left of a column below 80 goes home";
    EXPECT_EQ(shown.session.view.cursorColumn, 1);
}

TEST(ScrollingView, SidewaysOnAShortLineTheCursorPullsThePageBack) {
    // The second line's 300 columns let the window scroll right while the cursor sits on the
    // 5-character first line.
    ShownView shown({"short", std::string(300, 'x')});
    press(shown, Qt::Key_End);
    // F11 moves the page 80 columns right, past the short line's end, so the cursor is pulled back
    // to the line's length and the left column follows it.
    press(shown, Qt::Key_F11);
    EXPECT_EQ(shown.session.view.cursorColumn, 5) << "lowered to the line's length";
    EXPECT_EQ(shown.session.view.leftColumn, 5) << "placing the cursor keeps it in view";
    EXPECT_FALSE(shown.view->textCursorArea().isEmpty());
}

TEST(ScrollingView, CursorAmountInLineCommandMode) {
    ShownView shown(linesOf(100, 10));
    shown.view->setWindowMode(WindowMode::LineCommand);
    shown.view->setScrollAmount(ScrollAmount::Cursor);
    // Starts with top 20 and cursor 30, so the Cursor amount has a line other than the top to move
    // to.
    startAt(shown, 20, 30);
    press(shown, Qt::Key_PageDown);
    EXPECT_EQ(top(shown), 30) << "the cursor's line becomes the top line";
    EXPECT_EQ(shown.session.view.cursorLine, 30);
    startAt(shown, 20, 40);
    // With the Cursor amount, PageUp puts the cursor's line on the bottom row: 40 - 24 + 1 = 17
    // becomes the top.
    press(shown, Qt::Key_PageUp);
    EXPECT_EQ(top(shown), 17) << "line 40 on the last row";
    EXPECT_EQ(shown.session.view.cursorLine, 40);

    // Half of the 24 rows is 12: F8 moves the top from 17 to 29 and the cursor from 40 to 52.
    shown.view->setScrollAmount(ScrollAmount::Half);
    press(shown, Qt::Key_F8);
    EXPECT_EQ(top(shown), 29);
    EXPECT_EQ(shown.session.view.cursorLine, 52);
}

TEST(ScrollingView, ThePrefixAreaScrollsItsLine) {
    ShownView shown(linesOf(100, 10));
    // Line numbers are turned on before line-command mode, and Escape from the text then moves
    // focus to the prefix area.
    shown.session.display.lineNumbers = true;
    shown.view->setWindowMode(WindowMode::LineCommand);
    press(shown, Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::Prefix);
    // F8 scrolls the text by a page, and the prefix line follows the top to 25 while focus stays
    // on the prefix.
    press(shown, Qt::Key_F8);
    EXPECT_EQ(top(shown), 25);
    EXPECT_EQ(shown.session.prefix.line, 25);
    EXPECT_EQ(shown.session.view.cursorLine, 1) << "the text cursor stays";
    EXPECT_EQ(shown.session.focus, FocusArea::Prefix);
    // A d typed in the prefix area is kept as the pending line command of the prefix line, 25.
    QTest::keyClicks(shown.view.get(), "d");
    ASSERT_NE(pendingTextOf(shown.session.lineCommands, 25), nullptr);
    EXPECT_EQ(*pendingTextOf(shown.session.lineCommands, 25), "d");
    press(shown, Qt::Key_PageUp);
    EXPECT_EQ(top(shown), 1);
    EXPECT_EQ(shown.session.prefix.line, 1);
    clearToneLog();
    // PageUp at top 1 is refused with the same tone as in the text.
    press(shown, Qt::Key_PageUp);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
}

TEST(ScrollingView, FromTheCommandLineTheTextScrolls) {
    ShownView shown(linesOf(100, 10));
    // Unlike the prefix case, line numbers stay off here, and Escape moves focus to the command
    // line.
    shown.view->setWindowMode(WindowMode::LineCommand);
    press(shown, Qt::Key_Escape);
    ASSERT_EQ(shown.session.focus, FocusArea::CommandLine);
    press(shown, Qt::Key_F8);
    EXPECT_EQ(top(shown), 25);
    EXPECT_EQ(shown.session.view.cursorLine, 25);
    EXPECT_EQ(shown.session.focus, FocusArea::CommandLine);
    // The text scrolls and its cursor line follows to 25, but the drawn cursor stays on the
    // command line's row.
    EXPECT_EQ(shown.view->textCursorArea().top(), shown.view->gridLayout().commandLine.y)
        << "the cursor stays on the command line";
}

TEST(ScrollingView, TheWindowsScrollCommandsAndKeys) {
    EditorSession session;
    qvtest::fillSession(session, linesOf(100, 300));
    EditorWindow window(session);
    window.show();
    // Key clicks reach the view only through the active window, so the test waits for activation
    // first.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    window.runCommand(CMD_SCROLL_DOWN);
    EXPECT_EQ(session.document->topLine, 25u);
    window.runCommand(CMD_SCROLL_DOWN_SELECTING);
    EXPECT_EQ(session.document->topLine, 49u);
    EXPECT_EQ(session.view.selection.anchorLine, 25);
    EXPECT_EQ(session.view.selection.endLine, 49);
    window.runCommand(CMD_SCROLL_UP_SELECTING);
    EXPECT_EQ(session.view.selection.endLine, 25);
    window.runCommand(CMD_SCROLL_UP);
    EXPECT_EQ(session.view.cursorLine, 1);
    EXPECT_FALSE(session.view.selection.active());
    // Right and left move by 80 columns on the 300-column lines: from 1 to 81 and back.
    window.runCommand(CMD_SCROLL_RIGHT);
    EXPECT_EQ(session.view.leftColumn, 81);
    window.runCommand(CMD_SCROLL_LEFT);
    EXPECT_EQ(session.view.leftColumn, 1);
    clearToneLog();
    // These command numbers change neither the top line nor the left column, and they give no
    // tone.
    for (const int nothing : {119, 509, 510}) window.runCommand(nothing);
    EXPECT_EQ(session.view.leftColumn, 1);
    EXPECT_EQ(session.document->topLine, 1u);
    EXPECT_TRUE(toneLog().empty());

    // The keys reach the view inside the window: no window shortcut takes them.
    QTest::keyClick(window.view(), Qt::Key_F8);
    EXPECT_EQ(session.document->topLine, 25u);
    QTest::keyClick(window.view(), Qt::Key_F11);
    EXPECT_EQ(session.view.leftColumn, 81);
    // F5 and Shift+F10 do nothing here either, as in the bare view.
    QTest::keyClick(window.view(), Qt::Key_F5);
    QTest::keyClick(window.view(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(session.view.leftColumn, 81);
    EXPECT_EQ(session.document->topLine, 25u);
}

TEST(ScrollingView, VerticalBarStepsTheTopLineAndBeepsAtTheEnds) {
    ShownView shown(linesOf(100, 10));
    QScrollBar* bar = barOf(shown, Qt::Vertical);
    ASSERT_NE(bar, nullptr);
    clearToneLog();
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED}) << "line up on line 1";
    EXPECT_TRUE(shown.view->textCursorArea().isEmpty()) << "the cursor is removed";
    // A page step moves the top by 24 to 25, and a single step moves it by 1 to 26, leaving 26 +
    // 24 = 50 as the first line after the window.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(top(shown), 25);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(top(shown), 26);
    EXPECT_EQ(shown.session.document->lineAfterWindow, 50u);
    // Page up from 26 reaches 26 - 24 = 2.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(top(shown), 2);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(top(shown), 1) << "from below a page to line 1";
    // Setting the slider's position moves the top line to it.
    bar->setSliderPosition(40);
    EXPECT_EQ(top(shown), 40) << "the slider's position";
    // The maximum top is 100 - 24 + 1 = 77, which keeps the last page full.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(top(shown), 77);
    clearToneLog();
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED}) << "line down on the last page";
    EXPECT_EQ(top(shown), 77);
    EXPECT_EQ(shown.session.view.cursorLine, 1) << "the bar leaves the cursor where it is";
    // Unlike the single step, this press logs no second tone.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(top(shown), 77) << "a page down past the end does nothing";
    EXPECT_EQ(toneLog().size(), 1u);

    press(shown, Qt::Key_Down);
    EXPECT_EQ(shown.session.view.cursorLine, 2);
    EXPECT_EQ(top(shown), 2) << "placing the cursor brings its line back";
    EXPECT_FALSE(shown.view->textCursorArea().isEmpty()) << "and shows the cursor again";
}

TEST(ScrollingView, HorizontalBarStepsTheLeftColumnAndBeepsAtTheEnds) {
    ShownView shown(linesOf(10, 200));
    QScrollBar* bar = barOf(shown, Qt::Horizontal);
    ASSERT_NE(bar, nullptr);
    // The horizontal range is set after painting: for 200-column lines and 80 visible columns, the
    // maximum left column is 200 - 80 + 1 = 121.
    ASSERT_TRUE(qvtest::waitUntil([&] { return bar->maximum() == 121; }));
    clearToneLog();
    // Left on column 1 is refused and, as with the vertical bar, removes the cursor.
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(toneLog(), std::vector<Tone>{REFUSED});
    EXPECT_TRUE(shown.view->textCursorArea().isEmpty());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(shown.session.view.leftColumn, 81);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(shown.session.view.leftColumn, 121);
    // Right at the maximum, 121, logs the second refusal.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(toneLog(), (std::vector<Tone>{REFUSED, REFUSED})) << "the longest line's end is shown";
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(shown.session.view.leftColumn, 121);
    EXPECT_EQ(toneLog().size(), 2u);
    // Page left from 121 moves by 80 to 41, and from 41 it stops at 1.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(shown.session.view.leftColumn, 41);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(shown.session.view.leftColumn, 1);
}

TEST(ScrollingView, BarRangesAreSetOncePainted) {
    ShownView shown(linesOf(100, 150));
    QScrollBar* vertical = barOf(shown, Qt::Vertical);
    QScrollBar* horizontal = barOf(shown, Qt::Horizontal);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    // 100 lines on 24 rows give a vertical maximum of 77, and 150-column lines on 80 columns give
    // a horizontal maximum of 71.
    ASSERT_TRUE(qvtest::waitUntil([&] { return vertical->maximum() == 77; }));
    EXPECT_EQ(vertical->minimum(), 1);
    EXPECT_EQ(vertical->pageStep(), 24);
    EXPECT_EQ(horizontal->minimum(), 1);
    EXPECT_EQ(horizontal->maximum(), 150 - 80 + 1);
    EXPECT_EQ(horizontal->pageStep(), 80);

    // The bar's value follows the top line only once the text is painted, so the test waits for
    // it.
    press(shown, Qt::Key_PageDown);
    EXPECT_TRUE(qvtest::waitUntil([&] { return vertical->value() == 25; })) << "after the text is painted";

    // The hex view's page step is 12, so its vertical maximum becomes 100 - 12 + 1 = 89.
    shown.view->setHexView(true);
    EXPECT_TRUE(qvtest::waitUntil([&] { return vertical->pageStep() == 12; }));
    EXPECT_EQ(vertical->maximum(), 100 - 12 + 1);

    QTest::keyClick(shown.view.get(), Qt::Key_Insert);
    shown.view->setHexView(false);
    // End and five typed letters lengthen the cursor's line from 150 to 155, and the horizontal
    // maximum grows to 155 - 80 + 1 = 76.
    press(shown, Qt::Key_End);
    QTest::keyClicks(shown.view.get(), "abcde");
    EXPECT_EQ(shown.session.document->longestLength, 155u);
    EXPECT_TRUE(qvtest::waitUntil([&] { return horizontal->maximum() == 155 - 80 + 1; }))
        << "a longer line widens the horizontal range";
}

}  // namespace
}  // namespace qv
