// Scrolling of the editor window's page without a window: Page Up and Page Down by a
// page, half a page and the cursor ("CSR "), their refusals at the ends, the cursor's
// column afterwards, the prefix line, F10 and F11 with the left column's limit, the
// scroll bars' steps and their ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/scrolling.h"
#include "editor/ui/display_settings.h"

namespace qv {
namespace {

// A document of `count` lines, line n holding `lengthOf(n)` bytes.
template <class LengthOf>
void fill(Document& document, ViewState& view, long count, LengthOf lengthOf) {
    // Each line becomes one appended record of 'x' bytes, and finish is called once after the last
    // append. An ASSERT inside this void helper returns only from fill, so the calling test still
    // continues after a failed append.
    RecordAppender appender(document, view);
    for (long n = 1; n <= count; ++n) {
        // The length is cast to size_t because callers return long or uint32_t lengths, for
        // example the ColumnCase length.
        const std::string text(size_t(lengthOf(n)), 'x');
        ASSERT_TRUE(appender.append(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
    }
    ASSERT_TRUE(appender.finish());
}

// Lines of 8 bytes, so horizontal limits never come into play.
void fill(Document& document, ViewState& view, long count) {
    fill(document, view, count, [](long) { return 8; });
}

// Turns an absolute top line into the relative move that scrollTop takes. From a fresh document
// with top 1, putTop(…, 30, 24) passes 29. The page is passed so that lineAfterWindow is
// recomputed with the top.
void putTop(Document& document, long top, long page) {
    scrollTop(document, top - long(document.topLine), uint32_t(page));
}

// One keyboard scroll: the document length, the page rows, the top and cursor lines before, the
// amount and direction, and the expected result with the top and cursor lines after.
struct VerticalCase {
    const char* name;
    long lines;
    long page;
    long top;
    long cursor;
    ScrollAmount amount;
    bool down;
    Scrolled result;
    long topAfter;
    long cursorAfter;
};

class KeyboardVertical : public testing::TestWithParam<VerticalCase> {};

TEST_P(KeyboardVertical, MovesTheTopLineAndTheCursorLine) {
    const VerticalCase& c = GetParam();
    Document document;
    ViewState view;
    fill(document, view, c.lines);
    putTop(document, c.top, c.page);
    view.cursorLine = c.cursor;
    // Starts false, so this test does not check whether a scroll changes it.
    bool pastEnd = false;
    // Rows, columns, amount and insert mode, in the order the horizontal test also uses; the
    // window is 80 columns wide and not in insert mode.
    const ScrollFrame frame{c.page, 80, c.amount, false};
    // Preferred column 1 keeps the column out of these cases.
    const Scrolled result = c.down ? scrollTextDown(document, view, frame, 1, pastEnd)
                                   : scrollTextUp(document, view, frame, 1, pastEnd);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(long(document.topLine), c.topAfter);
    EXPECT_EQ(view.cursorLine, c.cursorAfter);
    // With 100 lines and a page of 24, top 25 gives 49 and top 90 gives 100, because the window
    // end is clamped to the document.
    EXPECT_EQ(long(document.lineAfterWindow), std::min(c.topAfter + c.page, c.lines))
        << "the line after the window moves with the top line";
}

// Short aliases keep each table row on one line.
constexpr auto PAGE = ScrollAmount::Page;
constexpr auto HALF = ScrollAmount::Half;
constexpr auto CSR = ScrollAmount::Cursor;

INSTANTIATE_TEST_SUITE_P(
    Scrolling, KeyboardVertical,
    testing::Values(
        VerticalCase{"PageDown", 100, 24, 1, 5, PAGE, true, Scrolled::Moved, 25, 29},
        VerticalCase{"PageDownOnTheLastPageKeepsTheTop", 100, 24, 90, 95, PAGE, true, Scrolled::Moved, 90, 100},
        VerticalCase{"PageDownOnTheLastLineBeeps", 100, 24, 90, 100, PAGE, true, Scrolled::Refused, 90, 100},
        VerticalCase{"PageDownToExactlyTheLastLine", 100, 24, 76, 80, PAGE, true, Scrolled::Moved, 100, 100},
        VerticalCase{"ShortDocumentPageDownGoesToTheLastLine", 10, 24, 1, 3, PAGE, true, Scrolled::Moved, 1, 10},
        VerticalCase{"HalfDown", 100, 24, 1, 5, HALF, true, Scrolled::Moved, 13, 17},
        VerticalCase{"HalfDownNearTheEnd", 100, 24, 80, 90, HALF, true, Scrolled::Moved, 92, 100},
        VerticalCase{"HalfDownOnTheLastLineBeeps", 100, 24, 90, 100, HALF, true, Scrolled::Refused, 90, 100},
        VerticalCase{"CsrDownMakesTheCursorLineTheTop", 100, 24, 20, 30, CSR, true, Scrolled::Moved, 30, 30},
        VerticalCase{"CsrDownOnTheTopLineGoesAPage", 100, 24, 20, 20, CSR, true, Scrolled::Moved, 44, 44},
        VerticalCase{"CsrDownOnTheLastLineBeeps", 100, 24, 100, 100, CSR, true, Scrolled::Refused, 100, 100},
        VerticalCase{"PageUp", 100, 24, 50, 60, PAGE, false, Scrolled::Moved, 26, 36},
        VerticalCase{"PageUpStopsAtLineOne", 100, 24, 10, 15, PAGE, false, Scrolled::Moved, 1, 1},
        VerticalCase{"PageUpOnTheFirstPageMovesTheCursor", 100, 24, 1, 10, PAGE, false, Scrolled::Moved, 1, 1},
        VerticalCase{"PageUpOnLineOneBeeps", 100, 24, 1, 1, PAGE, false, Scrolled::Refused, 1, 1},
        VerticalCase{"HalfUp", 100, 24, 50, 60, HALF, false, Scrolled::Moved, 38, 48},
        VerticalCase{"HalfUpOnLineOneBeeps", 100, 24, 1, 1, HALF, false, Scrolled::Refused, 1, 1},
        VerticalCase{"CsrUpPutsTheCursorLineOnTheLastRow", 100, 24, 20, 40, CSR, false, Scrolled::Moved, 17, 40},
        VerticalCase{"CsrUpFromTheLastRowGoesAPage", 100, 24, 30, 53, CSR, false, Scrolled::Moved, 6, 29},
        VerticalCase{"CsrUpWithLineOneOnTopMovesTheCursor", 100, 24, 1, 30, CSR, false, Scrolled::Moved, 1, 6},
        VerticalCase{"CsrUpOnLineOneBeeps", 100, 24, 1, 1, CSR, false, Scrolled::Refused, 1, 1}),
    [](const testing::TestParamInfo<VerticalCase>& info) { return std::string(info.param.name); });

// Only line-command mode keeps CSR or HALF; every other mode shown falls back to a full page.
TEST(Scrolling, OnlyLineCommandModeScrollsByTheIndicatorsAmount) {
    EXPECT_EQ(keyboardScrollAmount(WindowMode::LineCommand, CSR), CSR);
    EXPECT_EQ(keyboardScrollAmount(WindowMode::LineCommand, HALF), HALF);
    EXPECT_EQ(keyboardScrollAmount(WindowMode::Plain, CSR), PAGE);
    EXPECT_EQ(keyboardScrollAmount(WindowMode::InsertIndicator, HALF), PAGE);
}

// The expected numbers follow a half-screen page of 12: page down takes top 1 to 13 and
// lineAfterWindow to 25, then HALF adds 6 more to reach 19.
TEST(Scrolling, TheHexViewPagesByHalfTheRows) {
    DisplaySettings display;
    display.hexView = true;
    const long page = pageOf(display);
    ASSERT_EQ(page, DEFAULT_ROWS / 2);
    Document document;
    ViewState view;
    fill(document, view, 100);
    bool pastEnd = false;
    ASSERT_EQ(scrollTextDown(document, view, ScrollFrame{page, 80, PAGE, false}, 1, pastEnd), Scrolled::Moved);
    EXPECT_EQ(document.topLine, 13u);
    EXPECT_EQ(view.cursorLine, 13);
    EXPECT_EQ(document.lineAfterWindow, 25u);
    ASSERT_EQ(scrollTextDown(document, view, ScrollFrame{page, 80, HALF, false}, 1, pastEnd), Scrolled::Moved);
    EXPECT_EQ(document.topLine, 19u);
}

// The preferred column passed to the scroll, the length of the line it lands on, insert mode, and
// the column expected after clamping.
struct ColumnCase {
    const char* name;
    uint32_t length;  // of the line the cursor lands on
    long preferred;
    bool insertMode;
    long column;
};

class ColumnAfterScroll : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnAfterScroll, GoesBackToThePreferredColumnWithinTheLine) {
    const ColumnCase& c = GetParam();
    Document document;
    ViewState view;
    fill(document, view, 60, [&](long n) { return n == 25 ? c.length : 40; });
    // An old column of 12 that differs from every expected result shows that the column comes from
    // the preferred value, not from where the cursor was.
    view.cursorColumn = 12;
    // Set true so the test can see that a moved scroll clears it.
    bool pastEnd = true;
    ASSERT_EQ(scrollTextDown(document, view, ScrollFrame{24, 80, PAGE, c.insertMode}, c.preferred, pastEnd),
              Scrolled::Moved);
    ASSERT_EQ(view.cursorLine, 25);
    EXPECT_EQ(view.cursorColumn, c.column);
    EXPECT_FALSE(pastEnd);
    // The free function gives the same clamped column without scrolling, so the scroll's result is
    // tied to it.
    EXPECT_EQ(columnWithinLine(c.preferred, c.length, c.insertMode), c.column);
}

// A preferred 7 fits in 10 and is kept. An 8 is lowered to length 3, or to 4 in insert mode, one
// past the end. An empty line gives column 1 in both modes.
INSTANTIATE_TEST_SUITE_P(Scrolling, ColumnAfterScroll,
                         testing::Values(ColumnCase{"PreferredWithinTheLine", 10, 7, false, 7},
                                         ColumnCase{"LoweredToTheLength", 3, 8, false, 3},
                                         ColumnCase{"OnePastTheLengthInInsertMode", 3, 8, true, 4},
                                         ColumnCase{"EmptyLineColumnOne", 0, 8, false, 1},
                                         ColumnCase{"EmptyLineInInsertMode", 0, 8, true, 1}),
                         [](const testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

TEST(Scrolling, ARefusedScrollLeavesTheCursorAlone) {
    Document document;
    ViewState view;
    fill(document, view, 5);
    view.cursorColumn = 9;
    bool pastEnd = true;
    EXPECT_EQ(scrollTextUp(document, view, ScrollFrame{24, 80, PAGE, false}, 3, pastEnd), Scrolled::Refused);
    EXPECT_EQ(view.cursorColumn, 9);
    EXPECT_TRUE(pastEnd);
}

TEST(Scrolling, ThePrefixAreaMovesThePrefixLineAndRegistersIt) {
    Document document;
    ViewState view;
    fill(document, view, 100);
    view.cursorLine = 3;
    PrefixCursor prefix{5, 4};
    PendingLineCommands commands;
    ASSERT_EQ(scrollPrefixDown(document, prefix, commands, ScrollFrame{24, 80, PAGE, false}), Scrolled::Moved);
    EXPECT_EQ(document.topLine, 25u);
    EXPECT_EQ(prefix.line, 29);
    EXPECT_EQ(prefix.column, 4);
    EXPECT_EQ(view.cursorLine, 3) << "the text cursor stays";
    ASSERT_EQ(commands.entries.size(), 1u);
    EXPECT_EQ(commands.entries[0].line, 29);

    ASSERT_EQ(scrollPrefixUp(document, prefix, commands, ScrollFrame{24, 80, CSR, false}), Scrolled::Moved);
    EXPECT_EQ(document.topLine, 6u) << "CSR puts the prefix line on the last row";
    EXPECT_EQ(prefix.line, 29);

    putTop(document, 1, 24);
    prefix.line = 1;
    // Emptied so the check below sees only what the refused scroll adds, which is nothing.
    commands = PendingLineCommands{};
    EXPECT_EQ(scrollPrefixUp(document, prefix, commands, ScrollFrame{24, 80, PAGE, false}), Scrolled::Refused);
    EXPECT_TRUE(commands.entries.empty());
}

// One horizontal scroll: the window width, the left and cursor columns before, the cursor line's
// length, the amount and direction, insert mode, and the expected columns after.
struct HorizontalCase {
    const char* name;
    long columns;
    long left;
    long cursor;
    uint32_t length;  // of the cursor line
    ScrollAmount amount;
    bool right;
    bool insertMode;
    long leftAfter;
    long cursorAfter;
};

class KeyboardHorizontal : public testing::TestWithParam<HorizontalCase> {};

TEST_P(KeyboardHorizontal, MovesTheLeftColumnAndTheCursorColumn) {
    const HorizontalCase& c = GetParam();
    Document document;
    ViewState view;
    fill(document, view, 3, [&](long) { return c.length; });
    view.cursorLine = 2;
    view.leftColumn = c.left;
    view.cursorColumn = c.cursor;
    // Every case expects pastEnd to end false, including the clamped ones.
    bool pastEnd = true;
    const ScrollFrame frame{24, c.columns, c.amount, c.insertMode};
    // Only a right scroll needs the document, to read line lengths and limits; a left scroll works
    // on the view alone.
    if (c.right) scrollTextRight(document, view, frame, pastEnd);
    else scrollTextLeft(view, frame, pastEnd);
    EXPECT_EQ(view.leftColumn, c.leftAfter);
    EXPECT_EQ(view.cursorColumn, c.cursorAfter);
    EXPECT_FALSE(pastEnd);
}

// Page and half steps move both columns by 80 or 40. The cursor is then clamped to the line like a
// vertical scroll (30, 31 in insert mode, 1 on an empty line). 32688 is LEFT_COLUMN_LIMIT minus 80
// columns, as the tests below compute. At the limit the left column clamps, but the cursor still
// moves the full step: 32660+80 and 32700+40 both give 32740. CSR left puts the cursor in column
// 80 of the window (100−80+1 = 21). From that column it goes a page: left clamps to 1 and the
// cursor drops to 120−80 = 40.
INSTANTIATE_TEST_SUITE_P(
    Scrolling, KeyboardHorizontal,
    testing::Values(
        HorizontalCase{"PageRight", 80, 1, 10, 200, PAGE, true, false, 81, 90},
        HorizontalCase{"HalfRightByFortyOfEighty", 80, 1, 10, 200, HALF, true, false, 41, 50},
        HorizontalCase{"RightLowersTheCursorToTheLine", 80, 1, 10, 30, PAGE, true, false, 81, 30},
        HorizontalCase{"RightInInsertModeOnePastTheLine", 80, 1, 10, 30, PAGE, true, true, 81, 31},
        HorizontalCase{"RightOnAnEmptyLine", 80, 1, 1, 0, PAGE, true, false, 81, 1},
        HorizontalCase{"PageRightStopsAtTheLimit", 80, 32650, 32660, 40000, PAGE, true, false, 32688, 32740},
        HorizontalCase{"HalfRightStopsAtTheLimit", 80, 32680, 32700, 40000, HALF, true, false, 32688, 32740},
        HorizontalCase{"CsrRightMakesTheCursorColumnTheLeft", 80, 41, 50, 200, CSR, true, false, 50, 50},
        HorizontalCase{"CsrRightInTheLeftColumnGoesAPage", 80, 41, 41, 200, CSR, true, false, 121, 121},
        HorizontalCase{"CsrRightStopsAtTheLimit", 80, 32600, 32700, 40000, CSR, true, false, 32688, 32700},
        HorizontalCase{"PageLeft", 80, 161, 170, 200, PAGE, false, false, 81, 90},
        HorizontalCase{"PageLeftStopsAtColumnOne", 80, 41, 50, 200, PAGE, false, false, 1, 1},
        HorizontalCase{"HalfLeft", 80, 81, 100, 200, HALF, false, false, 41, 60},
        HorizontalCase{"CsrLeftPutsTheCursorInTheRightmostColumn", 80, 41, 100, 200, CSR, false, false, 21, 100},
        HorizontalCase{"CsrLeftBelowTheColumnsGoesHome", 80, 41, 50, 200, CSR, false, false, 1, 1},
        HorizontalCase{"CsrLeftFromTheRightmostColumnGoesAPage", 80, 41, 120, 200, CSR, false, false, 1, 40}),
    [](const testing::TestParamInfo<HorizontalCase>& info) { return std::string(info.param.name); });

// A single line of 33000 bytes is longer than the limit allows, so only the limit can stop the
// scrolling.
TEST(Scrolling, ScrollingRightNeverPassesTheLeftColumnLimit) {
    for (const long columns : {5L, 80L, 135L, 1000L}) {
        for (const ScrollAmount amount : {PAGE, HALF, CSR}) {
            Document document;
            ViewState view;
            fill(document, view, 1, [](long) { return 33000; });
            bool pastEnd = false;
            const long limit = LEFT_COLUMN_LIMIT - columns;
            // A CSR step here moves by columns−1 and a half step by about (columns−1)/2. Twice the
            // limit over columns−1 steps, plus four, is therefore enough for every amount to reach
            // the limit.
            for (long i = 0; i < 2 * LEFT_COLUMN_LIMIT / (columns - 1) + 4; ++i) {
                // Placing the cursor in the rightmost column makes each CSR step move the left
                // column to it, by columns−1.
                if (amount == CSR) view.cursorColumn = view.leftColumn + columns - 1;
                scrollTextRight(document, view, ScrollFrame{24, columns, amount, false}, pastEnd);
                ASSERT_LE(view.leftColumn, limit) << "columns " << columns << ", step " << i;
            }
            // The left column ends exactly on the limit, not short of it.
            EXPECT_EQ(view.leftColumn, limit) << "columns " << columns;
        }
    }
}

// Shared by both bars, so the fields mean lines or columns depending on the bar.
struct BarCase {
    const char* name;
    long extent;  // lines (vertical) or longestLength (horizontal)
    long page;    // page (vertical) or columns (horizontal)
    long start;   // top line or left column
    BarStep step;
    long position;
    Scrolled result;
    long after;
};

class VerticalBar : public testing::TestWithParam<BarCase> {};

TEST_P(VerticalBar, StepsTheTopLine) {
    const BarCase& c = GetParam();
    Document document;
    ViewState view;
    fill(document, view, c.extent);
    putTop(document, c.start, c.page);
    // The position only matters for BarStep::Position; the other cases pass 0.
    EXPECT_EQ(stepVerticalBar(document, c.page, c.step, c.position), c.result);
    EXPECT_EQ(long(document.topLine), c.after);
    EXPECT_EQ(long(document.lineAfterWindow), std::min(c.after + c.page, c.extent));
}

INSTANTIATE_TEST_SUITE_P(
    Scrolling, VerticalBar,
    testing::Values(BarCase{"LineUp", 100, 24, 10, BarStep::LineBack, 0, Scrolled::Moved, 9},
                    BarCase{"LineUpOnLineOneBeeps", 100, 24, 1, BarStep::LineBack, 0, Scrolled::Refused, 1},
                    BarCase{"LineDown", 100, 24, 76, BarStep::LineForward, 0, Scrolled::Moved, 77},
                    BarCase{"LineDownOnTheLastPageBeeps", 100, 24, 77, BarStep::LineForward, 0, Scrolled::Refused, 77},
                    BarCase{"LineDownInAShortDocumentBeeps", 10, 24, 1, BarStep::LineForward, 0, Scrolled::Refused, 1},
                    BarCase{"PageUp", 100, 24, 50, BarStep::PageBack, 0, Scrolled::Moved, 26},
                    BarCase{"PageUpFromAboveAPageGoesToLineOne", 100, 24, 20, BarStep::PageBack, 0, Scrolled::Moved, 1},
                    BarCase{"PageUpFromExactlyAPage", 100, 24, 24, BarStep::PageBack, 0, Scrolled::Moved, 1},
                    BarCase{"PageUpOnLineOneStays", 100, 24, 1, BarStep::PageBack, 0, Scrolled::Stayed, 1},
                    BarCase{"PageDown", 100, 24, 70, BarStep::PageForward, 0, Scrolled::Moved, 94},
                    BarCase{"PageDownToTheLastLine", 100, 24, 76, BarStep::PageForward, 0, Scrolled::Moved, 100},
                    BarCase{"PageDownPastTheEndDoesNothing", 100, 24, 80, BarStep::PageForward, 0, Scrolled::Stayed, 80},
                    BarCase{"SliderPosition", 100, 24, 3, BarStep::Position, 40, Scrolled::Moved, 40},
                    BarCase{"SliderPositionZeroStays", 100, 24, 3, BarStep::Position, 0, Scrolled::Stayed, 3},
                    BarCase{"SliderPositionWithinTheDocument", 100, 24, 3, BarStep::Position, 500, Scrolled::Moved, 100}),
    [](const testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

class HorizontalBar : public testing::TestWithParam<BarCase> {};

TEST_P(HorizontalBar, StepsTheLeftColumn) {
    const BarCase& c = GetParam();
    Document document;
    ViewState view;
    // The lines are only 8 bytes; setting longestLength directly makes that field alone decide the
    // bar's extent.
    fill(document, view, 2);
    document.longestLength = uint32_t(c.extent);
    view.leftColumn = c.start;
    view.cursorColumn = 3;
    EXPECT_EQ(stepHorizontalBar(document, view, c.page, c.step, c.position), c.result);
    EXPECT_EQ(view.leftColumn, c.after);
    EXPECT_EQ(view.cursorColumn, 3) << "the cursor stays where it was";
}

// A column step forward stops at 121 (200−80+1) or at 32688, the limit for 80 columns. A page left
// clamps to column 1. A page right does nothing once 121+80 would pass 200. A slider position of
// 39000 is cut to the limit.
INSTANTIATE_TEST_SUITE_P(
    Scrolling, HorizontalBar,
    testing::Values(
        BarCase{"ColumnLeft", 200, 80, 10, BarStep::LineBack, 0, Scrolled::Moved, 9},
        BarCase{"ColumnLeftAtColumnOneBeeps", 200, 80, 1, BarStep::LineBack, 0, Scrolled::Refused, 1},
        BarCase{"ColumnRight", 200, 80, 120, BarStep::LineForward, 0, Scrolled::Moved, 121},
        BarCase{"ColumnRightAtTheLongestLineBeeps", 200, 80, 121, BarStep::LineForward, 0, Scrolled::Refused, 121},
        BarCase{"ColumnRightAtTheLimitBeeps", 40000, 80, 32688, BarStep::LineForward, 0, Scrolled::Refused, 32688},
        BarCase{"PageLeft", 200, 80, 121, BarStep::PageBack, 0, Scrolled::Moved, 41},
        BarCase{"PageLeftFromBelowAPageGoesToColumnOne", 200, 80, 50, BarStep::PageBack, 0, Scrolled::Moved, 1},
        BarCase{"PageRight", 200, 80, 1, BarStep::PageForward, 0, Scrolled::Moved, 81},
        BarCase{"PageRightPastTheLongestLineDoesNothing", 200, 80, 121, BarStep::PageForward, 0, Scrolled::Stayed,
                121},
        BarCase{"SliderPosition", 200, 80, 1, BarStep::Position, 100, Scrolled::Moved, 100},
        BarCase{"SliderPositionZeroStays", 200, 80, 7, BarStep::Position, 0, Scrolled::Stayed, 7},
        BarCase{"SliderPositionWithinTheLimit", 40000, 80, 1, BarStep::Position, 39000, Scrolled::Moved, 32688}),
    [](const testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// In these cases BarRange reads as 1, the highest start, the page, and the current start. The
// highest start is 100−24+1 = 77, 100−12+1 = 89, or 1 when the page exceeds the document.
TEST(Scrolling, ScrollBarRangesFollowTheDocumentAndThePage) {
    Document document;
    ViewState view;
    fill(document, view, 100);
    putTop(document, 30, 24);
    EXPECT_EQ(verticalBarRange(document, 24), (BarRange{1, 77, 24, 30}));
    EXPECT_EQ(verticalBarRange(document, 12), (BarRange{1, 89, 12, 30})) << "the hex view's page";
    EXPECT_EQ(verticalBarRange(document, 200), (BarRange{1, 1, 200, 30})) << "a document shorter than the page";

    view.leftColumn = 5;
    document.longestLength = 200;
    // Horizontally the highest start is 200−80+1 = 121, and 1 for a 50-byte longest line. For long
    // lines it is capped at LEFT_COLUMN_LIMIT−80, matching where scrollTextRight stops.
    EXPECT_EQ(horizontalBarRange(document, view, 80), (BarRange{1, 121, 80, 5}));
    document.longestLength = 50;
    EXPECT_EQ(horizontalBarRange(document, view, 80), (BarRange{1, 1, 80, 5}));
    document.longestLength = 40000;
    EXPECT_EQ(horizontalBarRange(document, view, 80), (BarRange{1, LEFT_COLUMN_LIMIT - 80, 80, 5}))
        << "the bar offers no column the left column may not take";
}

}  // namespace
}  // namespace qv
