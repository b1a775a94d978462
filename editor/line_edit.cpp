// Splitting, joining, deleting and tabbing at the cursor; see line_edit.h.
#include "editor/line_edit.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// Copies the line's bytes; the edits below work on the copy until storeLineText replaces the line.
std::vector<uint8_t> bytesOf(const Line& line) { return std::vector<uint8_t>(line.text, line.text + line.length); }

}  // namespace

uint8_t blankByte(Translation translation) { return translation == Translation::Ebcdic ? 0x40 : 0x20; }

LineEdit splitLine(Document& document, ViewState& view, const CursorEditing& editing) {
    EditStep step(document, &view);
    const uint32_t n = uint32_t(view.cursorLine);
    std::vector<uint8_t> head = bytesOf(lineByNumber(document, n));
    // This is the 0-based index of the cursor byte, with a column below 1 taken as 1. Example,
    // "abcd" at column 3: insert mode gives head "ab" and tail "cd", while overtype gives "ab" and
    // "d".
    const size_t at = size_t(std::max(view.cursorColumn, 1L) - 1);
    std::vector<uint8_t> tail;
    long column = 1;
    if (at < head.size()) {
        const bool keepCursorByte = editing.insertMode || editing.pastEnd;
        tail.assign(head.begin() + long(at) + (keepCursorByte ? 0 : 1), head.end());
        head.resize(at);  // in overtype the line break replaces the byte under the cursor
    }
    // Auto-indent needs an empty tail and a line with leading blanks followed by another byte: "
    // x" gives a new line of three blanks with the cursor in column 4, while an all-blank line
    // gives none.
    if (tail.empty() && editing.autoIndent && editing.insertMode) {
        const uint8_t blank = blankByte(editing.translation);
        const size_t blanks = size_t(std::find_if(head.begin(), head.end(), [&](uint8_t b) { return b != blank; }) -
                                     head.begin());
        if (blanks > 0 && blanks < head.size()) {
            tail.assign(blanks, blank);
            column = long(blanks) + 1;
        }
    }
    // If the new line cannot be filled it is removed again, and line n is cut only afterwards, so
    // NoMemory leaves the document unchanged.
    if (!insertAfter(document, n)) return LineEdit::NoMemory;
    if (!storeLineText(document, n + 1, tail, GrowMargin::Split)) {
        eraseLines(document, n + 1, 1);
        return LineEdit::NoMemory;
    }
    storeLineText(document, n, head, GrowMargin::Split);  // never grows
    view.cursorLine = n + 1;
    view.cursorColumn = column;
    return LineEdit::Changed;
}

bool joinWithNext(Document& document, uint32_t n) {
    if (n >= document.lineCount()) return false;
    EditStep step(document);
    std::vector<uint8_t> joined = bytesOf(lineByNumber(document, n));
    const Line& next = lineByNumber(document, n + 1);
    joined.insert(joined.end(), next.text, next.text + next.length);
    // Storing before the erase means a failed store leaves both lines in place.
    if (!storeLineText(document, n, joined, GrowMargin::Join)) return false;
    eraseLines(document, n + 1, 1);
    return true;
}

LineEdit deleteAtCursor(Document& document, ViewState& view, bool& pastEnd) {
    EditStep step(document, &view);
    const uint32_t n = uint32_t(view.cursorLine);
    std::vector<uint8_t> bytes = bytesOf(lineByNumber(document, n));
    const size_t at = size_t(std::max(view.cursorColumn, 1L) - 1);
    if (at >= bytes.size()) {
        // This is checked before joining so the last line gives Refused rather than the NoMemory
        // of a failed join.
        if (n >= document.lineCount()) return LineEdit::Refused;
        if (!joinWithNext(document, n)) return LineEdit::NoMemory;
        // Example: "ab" with the cursor in column 5, joined to "cdef", gives length 6, so the
        // cursor stands on a byte again.
        if (long(lengthOfLine(document, n)) >= view.cursorColumn) pastEnd = false;
        return LineEdit::Changed;
    }
    bytes.erase(bytes.begin() + long(at));
    storeLineText(document, n, bytes, GrowMargin::Join);  // shorter: never grows
    return LineEdit::Changed;
}

LineEdit backspaceAtCursor(Document& document, ViewState& view) {
    EditStep step(document, &view);
    const uint32_t n = uint32_t(view.cursorLine);
    if (view.cursorColumn > 1) {
        std::vector<uint8_t> bytes = bytesOf(lineByNumber(document, n));
        // This is the byte before the cursor; past the end of the line nothing is erased and only
        // the cursor moves left.
        const size_t at = size_t(view.cursorColumn - 2);
        if (at < bytes.size()) bytes.erase(bytes.begin() + long(at));
        storeLineText(document, n, bytes, GrowMargin::Join);
        --view.cursorColumn;
            return LineEdit::Changed;
    }
    if (n <= 1) return LineEdit::Refused;
    // The column is taken before the join: after a previous line "abc" the cursor lands in column
    // 4.
    const long column = long(lengthOfLine(document, n - 1)) + 1;
    if (!joinWithNext(document, n - 1)) return LineEdit::NoMemory;
    view.cursorLine = n - 1;
    view.cursorColumn = column;
    return LineEdit::Changed;
}

// Example, width 8: column 5 gives 8, and column 8, already a stop, gives 16.
long nextTabStop(long column, int width) { return long(width) * (column / width + 1); }

long previousTabStop(long column, int width) {
    // Example, width 8: column 20 gives 16, column 16 gives 8, and column 5 gives 0, which is
    // raised to 1.
    const long stop = column % width != 0 ? long(width) * (column / width) : column - width;
    return std::max(stop, 1L);
}

LineEdit tabForward(Document& document, ViewState& view, const CursorEditing& editing, int width) {
    EditStep step(document, &view);
    const uint32_t n = uint32_t(view.cursorLine);
    const long target = nextTabStop(view.cursorColumn, width);
    if (!editing.insertMode) {
        // A stop beyond the line's end leaves the cursor where it is.
        if (target > long(lengthOfLine(document, n))) return LineEdit::CursorOnly;
        view.cursorColumn = target;
        return LineEdit::CursorOnly;
    }
    std::vector<uint8_t> bytes = bytesOf(lineByNumber(document, n));
    const size_t at = std::min(size_t(view.cursorColumn - 1), bytes.size());
    // Example, width 8, cursor in column 3: five blanks go in at index 2 and the cursor moves to
    // column 8.
    bytes.insert(bytes.begin() + long(at), size_t(target - view.cursorColumn), blankByte(editing.translation));
    if (!storeLineText(document, n, bytes, GrowMargin::Typing)) return LineEdit::NoMemory;
    view.cursorColumn = target;
    return LineEdit::Changed;
}

LineEdit tabBackward(Document& document, ViewState& view, const CursorEditing& editing, int width) {
    EditStep step(document, &view);
    const long column = view.cursorColumn;
    // Example, width 8: column 12 lies before the second stop, so the stop is 1; column 20 gives
    // 16.
    const long stop = column < 2L * width ? 1 : previousTabStop(column, width);
    if (!editing.insertMode) {
        view.cursorColumn = previousTabStop(column, width);
        return LineEdit::CursorOnly;
    }
    const uint32_t n = uint32_t(view.cursorLine);
    std::vector<uint8_t> bytes = bytesOf(lineByNumber(document, n));
    // Both ends are clamped to the line, and the cursor moves to the stop even when no bytes lie
    // between the two.
    const size_t from = std::min(size_t(stop - 1), bytes.size());
    const size_t to = std::min(size_t(column - 1), bytes.size());
    view.cursorColumn = stop;
    if (from >= to) return LineEdit::CursorOnly;
    bytes.erase(bytes.begin() + long(from), bytes.begin() + long(to));
    storeLineText(document, n, bytes, GrowMargin::Join);
    return LineEdit::Changed;
}

}  // namespace qv
