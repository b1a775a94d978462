// How the editor window's page moves: the keyboard scrolls up, down, left and right by
// the scroll amount, the line, page and slider steps of the two scroll bars, and the
// scroll bars' ranges. A refused scroll changes nothing and reports it (the window beeps).
#pragma once
#include <cstdint>

#include "editor/document.h"
#include "editor/input_focus.h"
#include "editor/prefix_area.h"

namespace qv {

// The left column stays at most this less the columns shown.
inline constexpr long LEFT_COLUMN_LIMIT = 32768;

enum class Scrolled : uint8_t {
    Moved,    // the page (and the cursor) moved
    Stayed,   // nothing to do: nothing changed, no beep
    Refused,  // nothing changed: the window beeps
};

// What a keyboard scroll reads of the window.
struct ScrollFrame {
    long page = 24;     // lines shown: rows, or rows / 2 in the hex view
    long columns = 80;  // columns shown
    ScrollAmount amount = ScrollAmount::Page;  // see keyboardScrollAmount()
    bool insertMode = false;
};

// Keyboard scrolls go by the indicator's amount in line-command mode, by a page otherwise.
ScrollAmount keyboardScrollAmount(WindowMode mode, ScrollAmount indicator);

// The column a scrolled cursor takes: `column` lowered to the line's length (length + 1
// in insert mode), at least 1.
long columnWithinLine(long column, uint32_t length, bool insertMode);

// Page Down and Page Up of the text area: the top line and the cursor line move by the
// amount ("CSR " makes the cursor's line the top line, or the last row going up); the
// column goes back to `preferredColumn` as far as the new line allows and the cursor no
// longer stands past the end. Refused at the ends of the document.
Scrolled scrollTextDown(Document& document, ViewState& view, const ScrollFrame& frame, long preferredColumn,
                        bool& pastEnd);
Scrolled scrollTextUp(Document& document, ViewState& view, const ScrollFrame& frame, long preferredColumn,
                      bool& pastEnd);

// The same with the prefix area focused: the prefix line moves instead of the cursor
// line and gets an entry in the pending line commands.
Scrolled scrollPrefixDown(Document& document, PrefixCursor& prefix, PendingLineCommands& commands,
                          const ScrollFrame& frame);
Scrolled scrollPrefixUp(Document& document, PrefixCursor& prefix, PendingLineCommands& commands,
                        const ScrollFrame& frame);

// F11 and F10: the left column and the cursor column move by the amount ("CSR " makes
// the cursor's column the left column, or going left the rightmost column shown); then
// the column is kept within the line (right) or at least 1 (left) and the cursor no
// longer stands past the end. The left column stays within 1 .. 32768 - columns.
void scrollTextRight(const Document& document, ViewState& view, const ScrollFrame& frame, bool& pastEnd);
void scrollTextLeft(ViewState& view, const ScrollFrame& frame, bool& pastEnd);

// The steps of a scroll bar: one line or column back or forward, one page back or
// forward, or the position the slider was dragged or set to.
enum class BarStep : uint8_t { LineBack, LineForward, PageBack, PageForward, Position };

// Vertical bar: moves the top line. `position` is the slider's reported position (0: none).
Scrolled stepVerticalBar(Document& document, long page, BarStep step, long position);
// Horizontal bar: moves the left column.
Scrolled stepHorizontalBar(const Document& document, ViewState& view, long columns, BarStep step, long position);

// A scroll bar's range, thumb (pageStep of the whole) and position.
struct BarRange {
    long minimum = 1;
    long maximum = 1;
    long pageStep = 1;
    long value = 1;
    bool operator==(const BarRange&) const = default;
};
// 1 to line count - page + 1, a page of the line count, at the top line.
BarRange verticalBarRange(const Document& document, long page);
// 1 to longestLength - columns + 1 (no further than the left column may go), the
// columns of longestLength, at the left column.
BarRange horizontalBarRange(const Document& document, const ViewState& view, long columns);

}  // namespace qv
