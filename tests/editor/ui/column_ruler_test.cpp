// The column ruler's cells and the fitting of rows and columns to the screen.
#include <gtest/gtest.h>

#include "editor/ui/column_ruler.h"
#include "editor/ui/grid_layout.h"

namespace qv {
namespace {

// Checks the three character rows that rulerRows builds for a run of screen columns. It also
// checks how fitToScreen lowers the column and row counts to fit the screen, and where layoutGrid
// then places the text area. Ruler cells are named by their column and found at the column less
// the ruler's first column.
struct RulerCell {
    long column;
    char top, middle, bottom;
};

TEST(ColumnRuler, CellsOfTheHundredsTensAndTicks) {
    const RulerRows rows = rulerRows(1, 130);
    const RulerCell cells[] = {
        {100, '1', '0', '0'},
        {103, ' ', ' ', RULER_DOWN_TICK},
        {105, ' ', ' ', RULER_CROSS_TICK},
        {110, '1', '1', '0'},
        {10, ' ', '1', '0'},
        {1, ' ', ' ', RULER_DOWN_TICK},
    };
    for (const RulerCell& cell : cells) {
        // The ruler here starts at column 1, so column c sits at index c - 1: column 110 is index
        // 109.
        const size_t at = size_t(cell.column - 1);
        EXPECT_EQ(rows.top[at], cell.top) << "column " << cell.column;
        EXPECT_EQ(rows.middle[at], cell.middle) << "column " << cell.column;
        EXPECT_EQ(rows.bottom[at], cell.bottom) << "column " << cell.column;
    }
}

TEST(ColumnRuler, HundredsAboveNineEndInTheirColumnWithAComma) {
    const RulerRows rows = rulerRows(1191, 20);
    // Twenty columns from 1191 end at 1210, and index 7 is column 1198. So "1,2" fills 1198 to
    // 1200 and ends in the hundred's own column.
    EXPECT_EQ(rows.top.substr(7, 3), "1,2") << "columns 1198 to 1200";
    // Never left of the ruler's first column: from 1199 on only ",2" fits.
    EXPECT_EQ(rulerRows(1199, 5).top.substr(0, 2), ",2");
}

TEST(GridLayout, LineNumbersOnANarrowScreenLowerTheColumnsToAMultipleOfFive) {
    DisplaySettings settings;
    settings.lineNumbers = true;
    const CellSize cell{8, 16};
    const int bar = 16;
    // Room for 80 columns without line numbers, not with them.
    fitToScreen(settings, cell, bar, ScreenRoom{80 * 8 + 2 * CLIENT_MARGIN + SCROLL_BAR_GAP + bar + 3, 2000});
    EXPECT_EQ(settings.columns, 70) << "(80 - 8 cells) lowered to a multiple of 5";
    settings.columnsRuler = true;
    fitToScreen(settings, cell, bar, ScreenRoom{2000, 25 * 16 + 2 * CLIENT_MARGIN + bar});
    EXPECT_EQ(settings.rows, 22) << "25 rows less 3 for the ruler, lowered to an even number";
    const GridLayout layout = layoutGrid(settings, cell, bar);
    // The text starts after the margin and the 8 line-number cells, and below the 3 ruler rows.
    EXPECT_EQ(layout.text.x, CLIENT_MARGIN + 8 * 8);
    EXPECT_EQ(layout.text.y, CLIENT_MARGIN + 3 * 16);
    EXPECT_EQ(layout.text.width, 70 * 8);
    EXPECT_EQ(layout.text.height, 22 * 16);
}

}  // namespace
}  // namespace qv
