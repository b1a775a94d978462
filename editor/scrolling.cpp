// Keyboard scrolls, scroll-bar steps and scroll-bar ranges; see scrolling.h.
#include "editor/scrolling.h"

#include <algorithm>

namespace qv {

namespace {

// A page, or half of one (at least one line or column).
long stepOf(long size, ScrollAmount amount) { return amount == ScrollAmount::Half ? std::max(size / 2, 1L) : size; }

// The limit shrinks by the columns shown, so the last column that can be shown stays below
// LEFT_COLUMN_LIMIT; with 80 columns the left column may reach 32688. The floor of 1 keeps the
// range 1 .. limit valid for std::clamp even when columns is 32767 or more.
long leftColumnLimit(long columns) { return std::max(LEFT_COLUMN_LIMIT - columns, 1L); }

// Every change of the top line moves topLine and the line after the window together.
void moveTopTo(Document& document, long top, long page) {
    // The document's top is moved by the difference from the current top line, so a `top` equal to
    // topLine passes 0. The floor of 1 keeps a zero or negative page from wrapping into a huge
    // unsigned window height.
    scrollTop(document, top - long(document.topLine), uint32_t(std::max(page, 1L)));
}

// Scroll down with `line` (the cursor or prefix line) moving along.
Scrolled linesDown(Document& document, long& line, long page, ScrollAmount amount) {
    // An empty document counts as one line, so the clamp below always has 1 <= count.
    const long count = std::max<long>(document.lineCount(), 1);
    const long top = long(document.topLine);
    line = std::clamp(line, 1L, count);
    // "CSR " with the line not yet on top only makes that line the top line; `line` itself stays.
    // When it already is the top, the code falls through and stepOf gives a full page.
    if (amount == ScrollAmount::Cursor && line != top) {
        moveTopTo(document, line, page);
        return Scrolled::Moved;
    }
    const long step = stepOf(page, amount);
    if (top + step > count && line == count) return Scrolled::Refused;
    if (top + step <= count) moveTopTo(document, top + step, page);
    line = std::min(line + step, count);
    return Scrolled::Moved;
}

// Scroll up; "CSR " brings `line` to the last row unless it stands there already.
Scrolled linesUp(Document& document, long& line, long page, ScrollAmount amount) {
    const long count = std::max<long>(document.lineCount(), 1);
    const long top = long(document.topLine);
    line = std::clamp(line, 1L, count);
    if (top == 1 && line == 1) return Scrolled::Refused;
    if (amount == ScrollAmount::Cursor && top + page != line + 1) {
        if (top == 1) line = std::max(line - page, 1L);
        else moveTopTo(document, std::max(line - page + 1, 1L), page);
        return Scrolled::Moved;
    }
    const long step = stepOf(page, amount);
    moveTopTo(document, std::max(top - step, 1L), page);
    line = std::max(line - step, 1L);
    return Scrolled::Moved;
}

// The column is reset only after a move. A refused or stayed scroll leaves the cursor column and
// pastEnd as they were. After a move the column returns to preferredColumn as far as the new line
// allows.
Scrolled settleText(Scrolled result, const Document& document, ViewState& view, const ScrollFrame& frame,
                    long preferredColumn, bool& pastEnd) {
    if (result != Scrolled::Moved) return result;
    view.cursorColumn = columnWithinLine(preferredColumn, lengthOfLine(document, view.cursorLine), frame.insertMode);
    pastEnd = false;
    return result;
}

// Only a prefix line that actually moved gets an entry in the pending line commands.
Scrolled settlePrefix(Scrolled result, const PrefixCursor& prefix, PendingLineCommands& commands) {
    if (result == Scrolled::Moved) registerPrefixLine(commands, prefix.line);
    return result;
}

}  // namespace

ScrollAmount keyboardScrollAmount(WindowMode mode, ScrollAmount indicator) {
    return mode == WindowMode::LineCommand ? indicator : ScrollAmount::Page;
}

long columnWithinLine(long column, uint32_t length, bool insertMode) {
    // Example: column 50 on a 10-byte line gives 11 in insert mode and 10 otherwise. A 0-byte line
    // in overwrite mode still gives 1.
    return std::max(std::min(column, long(length) + (insertMode ? 1 : 0)), 1L);
}

Scrolled scrollTextDown(Document& document, ViewState& view, const ScrollFrame& frame, long preferredColumn,
                        bool& pastEnd) {
    return settleText(linesDown(document, view.cursorLine, frame.page, frame.amount), document, view, frame,
                      preferredColumn, pastEnd);
}

Scrolled scrollTextUp(Document& document, ViewState& view, const ScrollFrame& frame, long preferredColumn,
                      bool& pastEnd) {
    return settleText(linesUp(document, view.cursorLine, frame.page, frame.amount), document, view, frame,
                      preferredColumn, pastEnd);
}

Scrolled scrollPrefixDown(Document& document, PrefixCursor& prefix, PendingLineCommands& commands,
                          const ScrollFrame& frame) {
    return settlePrefix(linesDown(document, prefix.line, frame.page, frame.amount), prefix, commands);
}

Scrolled scrollPrefixUp(Document& document, PrefixCursor& prefix, PendingLineCommands& commands,
                        const ScrollFrame& frame) {
    return settlePrefix(linesUp(document, prefix.line, frame.page, frame.amount), prefix, commands);
}

void scrollTextRight(const Document& document, ViewState& view, const ScrollFrame& frame, bool& pastEnd) {
    const long limit = leftColumnLimit(frame.columns);
    // "CSR " with the cursor not at the left edge makes the cursor's column the left column,
    // clamped to 1 .. limit. Otherwise the view steps.
    if (frame.amount == ScrollAmount::Cursor && view.cursorColumn != view.leftColumn) {
        view.leftColumn = std::clamp(view.cursorColumn, 1L, limit);
    } else {
        const long step = stepOf(frame.columns, frame.amount);
        view.leftColumn = std::min(view.leftColumn + step, limit);
        // The cursor moves by the full step even when the left column stopped at the limit. The
        // clip to the line just below then lowers it. Example: 80 columns, half amount: the step
        // is 40, left 1 becomes 41 and cursor 10 becomes 50.
        view.cursorColumn += step;
    }
    view.cursorColumn = columnWithinLine(view.cursorColumn, lengthOfLine(document, view.cursorLine), frame.insertMode);
    pastEnd = false;
}

void scrollTextLeft(ViewState& view, const ScrollFrame& frame, bool& pastEnd) {
    const long columns = frame.columns;
    const long column = view.cursorColumn;
    // The cursor stands on the rightmost column shown when left + columns == column + 1. A cursor
    // within the first page sends both the view and the cursor to column 1. Otherwise the left
    // column becomes column - columns + 1. Example: column 100 with 80 columns gives left 21,
    // showing 21..100.
    if (frame.amount == ScrollAmount::Cursor && view.leftColumn + columns != column + 1) {
        if (column < columns) {
            view.leftColumn = 1;
            view.cursorColumn = 1;
        } else {
            view.leftColumn = std::min(column - columns + 1, leftColumnLimit(columns));
        }
    } else {
        const long step = stepOf(columns, frame.amount);
        // Stepping left clips only to column 1, not to the line's length.
        view.leftColumn = std::max(view.leftColumn - step, 1L);
        view.cursorColumn = std::max(column - step, 1L);
    }
    pastEnd = false;
}

Scrolled stepVerticalBar(Document& document, long page, BarStep step, long position) {
    const long count = std::max<long>(document.lineCount(), 1);
    const long top = long(document.topLine);
    long target = top;
    switch (step) {
    case BarStep::LineBack:
        if (top <= 1) return Scrolled::Refused;
        target = top - 1;
        break;
    case BarStep::LineForward:
        // The top line may go no further than count - page + 1, where the last line fills the
        // bottom row. Example: 100 lines, page 24: the top stops at 77.
        if (top + 1 > count - page + 1) return Scrolled::Refused;
        target = top + 1;
        break;
    // A top equal to the page gives 0 here, which the clamp below raises to 1.
    case BarStep::PageBack: target = top < page ? 1 : top - page; break;
    case BarStep::PageForward:
        // A page forward stays while the next top would pass the last line. It may still leave the
        // top beyond count - page + 1: a top of 70 goes to 94 of 100.
        if (top + page > count) return Scrolled::Stayed;
        target = top + page;
        break;
    case BarStep::Position:
        // A position of 0 means the bar reported no position.
        if (position == 0) return Scrolled::Stayed;
        target = position;
        break;
    }
    // Any target is kept within 1 .. count. Landing where the top already is reports Stayed, which
    // does not beep.
    target = std::clamp(target, 1L, count);
    if (target == top) return Scrolled::Stayed;
    moveTopTo(document, target, page);
    return Scrolled::Moved;
}

Scrolled stepHorizontalBar(const Document& document, ViewState& view, long columns, BarStep step, long position) {
    const long longest = long(document.longestLength);
    const long left = view.leftColumn;
    const long limit = leftColumnLimit(columns);
    long target = left;
    switch (step) {
    case BarStep::LineBack:
        if (left <= 1) return Scrolled::Refused;
        target = left - 1;
        break;
    case BarStep::LineForward:
        // The left column goes no further than where the longest line's end meets the right edge,
        // nor past the column limit. Example: longest 200, 80 columns: the left column stops at
        // 121.
        if (left + 1 > std::min(longest - columns + 1, limit)) return Scrolled::Refused;
        target = left + 1;
        break;
    case BarStep::PageBack: target = left < columns ? 1 : left - columns; break;
    case BarStep::PageForward:
        // A page forward stays only when the next left column would pass the longest line. The
        // clamp to the column limit then applies.
        if (left + columns > longest) return Scrolled::Stayed;
        target = left + columns;
        break;
    case BarStep::Position:
        if (position == 0) return Scrolled::Stayed;
        target = position;
        break;
    }
    target = std::clamp(target, 1L, limit);
    if (target == left) return Scrolled::Stayed;
    view.leftColumn = target;
    return Scrolled::Moved;
}

BarRange verticalBarRange(const Document& document, long page) {
    const long count = long(document.lineCount());
    // Documents shorter than a page get the range 1..1. Example: 100 lines with a page of 24 give
    // 1..77 with a page step of 24.
    return BarRange{1, std::max(count - page + 1, 1L), page, long(document.topLine)};
}

BarRange horizontalBarRange(const Document& document, const ViewState& view, long columns) {
    const long widest = long(document.longestLength) - columns + 1;
    // Lines narrower than the window give the range 1..1. The clamp also stops the maximum at the
    // left-column limit.
    return BarRange{1, std::clamp(widest, 1L, leftColumnLimit(columns)), columns, view.leftColumn};
}

}  // namespace qv
