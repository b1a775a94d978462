// Pixel layout of the editor window's areas and fitting to the screen; see grid_layout.h.
#include "editor/ui/grid_layout.h"

#include <algorithm>

namespace qv {

// Positions are built outward from the top-left margin. For example, with both switches off, cell
// 8x16, 80 columns, 24 rows and a scroll bar extent of 16, the text area is at (4,4) and 640x384.
// The horizontal bar is at y 388, and the vertical bar at x 4+640+5 = 649. The client comes out
// 649+16+4 = 669 wide and 388+16+4 = 408 high.
GridLayout layoutGrid(const DisplaySettings& settings, CellSize cell, int scrollBarExtent) {
    GridLayout layout;
    layout.cell = cell;
    // A switch that is off adds no width or height, so the text area moves up to the margin.
    const int numbersWidth = settings.lineNumbers ? LINE_NUMBER_CELLS * cell.width : 0;
    const int rulerHeight = settings.columnsRuler ? RULER_ROWS * cell.height : 0;
    const int textLeft = CLIENT_MARGIN + numbersWidth;
    const int textTop = CLIENT_MARGIN + rulerHeight;
    layout.text = {textLeft, textTop, settings.columns * cell.width, settings.rows * cell.height};
    // When a switch is off, its rectangle keeps its default, empty value.
    if (settings.columnsRuler) layout.ruler = {textLeft, CLIENT_MARGIN, layout.text.width, rulerHeight};
    if (settings.lineNumbers) layout.lineNumbers = {CLIENT_MARGIN, textTop, numbersWidth, layout.text.height};
    const int textBottom = textTop + layout.text.height;
    // The bar starts at the margin rather than at textLeft, so it also runs under the line
    // numbers.
    layout.horizontalBar = {CLIENT_MARGIN, textBottom, numbersWidth + layout.text.width, scrollBarExtent};
    layout.verticalBar = {textLeft + layout.text.width + SCROLL_BAR_GAP, textTop, scrollBarExtent, layout.text.height};
    int bottom = textBottom + scrollBarExtent;
    if (showsCommandLine(settings)) {
        layout.commandLine = {textLeft, bottom + COMMAND_LINE_GAP, layout.text.width, cell.height};
        // The bottom takes in a second gap below the command line, so the command line has
        // COMMAND_LINE_GAP on both sides. largestDimensions counts it twice for the same reason.
        bottom = layout.commandLine.y + cell.height + COMMAND_LINE_GAP;
    }
    // The client width follows from the vertical bar, the rightmost area, plus the margin.
    layout.clientWidth = layout.verticalBar.x + scrollBarExtent + CLIENT_MARGIN;
    layout.clientHeight = bottom + CLIENT_MARGIN;
    return layout;
}

// The fixed parts are the same vertical and horizontal pieces that layoutGrid places around the
// text area. What is left of the room, divided by the cell size, gives the counts. With switches
// off, cell 8x16, extent 16 and room 1024x768, fixedHeight is 24 and fixedWidth is 29. That gives
// 744/16 = 46 rows and 995/8 = 124 columns, lowered to 120.
Dimensions largestDimensions(const DisplaySettings& settings, CellSize cell, int scrollBarExtent, ScreenRoom room) {
    // A zero or negative cell size would divide by zero, so it gives {0, 0}.
    if (cell.width <= 0 || cell.height <= 0) return {};
    const int fixedHeight = 2 * CLIENT_MARGIN + scrollBarExtent + (settings.columnsRuler ? RULER_ROWS * cell.height : 0) +
                            (showsCommandLine(settings) ? cell.height + 2 * COMMAND_LINE_GAP : 0);
    const int fixedWidth = 2 * CLIENT_MARGIN + SCROLL_BAR_GAP + scrollBarExtent +
                           (settings.lineNumbers ? LINE_NUMBER_CELLS * cell.width : 0);
    // When the fixed parts exceed the room, the count is held at 0 instead of going negative.
    int largestRows = std::max(0, (room.height - fixedHeight) / cell.height);
    largestRows -= largestRows % 2;
    int largestColumns = std::max(0, (room.width - fixedWidth) / cell.width);
    largestColumns -= largestColumns % 5;
    return {largestRows, largestColumns};
}

// Rows are raised to at least 2 and columns to at least 5, even when the room holds fewer. A value
// already between those floors and the largest is kept as it is.
void fitToScreen(DisplaySettings& settings, CellSize cell, int scrollBarExtent, ScreenRoom room) {
    // This leaves the settings untouched for a zero cell, where largestDimensions would give {0,
    // 0} and force 2 rows and 5 columns.
    if (cell.width <= 0 || cell.height <= 0) return;
    const Dimensions largest = largestDimensions(settings, cell, scrollBarExtent, room);
    settings.rows = std::clamp(settings.rows, 2, std::max(largest.rows, 2));
    settings.columns = std::clamp(settings.columns, 5, std::max(largest.columns, 5));
}

}  // namespace qv
