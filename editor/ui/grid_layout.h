// Where each area of the editor window lies, in pixels, for a cell size and the
// display settings; and how rows and columns are lowered to what fits on the screen
// (rows to an even number, columns to a multiple of 5). No Qt.
#pragma once
#include "editor/ui/display_settings.h"
#include "pm/pixel_rect.h"

namespace qv {

struct CellSize {
    int width = 8;
    int height = 16;
};

// Gaps between the client's edge, the areas and the scroll bars.
inline constexpr int CLIENT_MARGIN = 4;
inline constexpr int SCROLL_BAR_GAP = 5;
inline constexpr int COMMAND_LINE_GAP = 2;

struct GridLayout {
    CellSize cell;
    PixelRect lineNumbers;  // empty when off
    PixelRect ruler;        // empty when off
    PixelRect text;
    PixelRect commandLine;  // empty outside modes 1 and 2
    PixelRect horizontalBar;
    PixelRect verticalBar;
    int clientWidth = 0;
    int clientHeight = 0;
};

// Lays the areas out top-down: ruler over the text area, line numbers left of both,
// the horizontal scroll bar under the text area, the command line below it, the
// vertical scroll bar right of the text area.
GridLayout layoutGrid(const DisplaySettings& settings, CellSize cell, int scrollBarExtent);

// The room a client area may take on the screen (screen size less the frame's parts).
struct ScreenRoom {
    int width = 0;
    int height = 0;
};

// The largest rows (even) and columns (a multiple of 5) that fit in `room` with the
// current switches.
struct Dimensions {
    int rows = 0;
    int columns = 0;
};
Dimensions largestDimensions(const DisplaySettings& settings, CellSize cell, int scrollBarExtent, ScreenRoom room);

// Lowers rows and columns to the largest that fit in `room` with the current switches.
void fitToScreen(DisplaySettings& settings, CellSize cell, int scrollBarExtent, ScreenRoom room);

}  // namespace qv
