// Changes at the text cursor that reach beyond one typed byte: splitting a line (Enter),
// joining lines and deleting bytes (Delete, Backspace), and the tab rules (Tab and
// Back-tab). The window calls these and repaints; line commands reuse split and join.
// Each change is one step of the document's history.
#pragma once
#include <cstdint>

#include "editor/code_page.h"
#include "editor/document.h"

namespace qv {

// How the cursor edits: the window's insert mode, the past-the-end flag of the cursor,
// auto-indent and the translation (which byte a blank is).
struct CursorEditing {
    bool insertMode = false;
    bool pastEnd = false;
    bool autoIndent = true;
    Translation translation = Translation::Ascii;
};

enum class LineEdit {
    Changed,     // the text changed (and the document is marked modified)
    CursorOnly,  // the text is unchanged; the cursor may have moved
    Refused,     // nothing to do there: the caller beeps
    NoMemory,    // the pool could not supply a buffer: nothing changed
};

// The blank of the translation: 0x40 under EBCDIC, 0x20 under ASCII.
uint8_t blankByte(Translation translation);

// Enter: moves the bytes from the cursor on (insert mode or past the end) or after it
// (overtype, the byte under the cursor dropped) to a new line after the cursor line;
// with an empty tail in insert mode, auto-indent copies the line's leading blanks.
// The cursor goes to the new line.
LineEdit splitLine(Document& document, ViewState& view, const CursorEditing& editing);

// Appends line n + 1 to line n and removes it; false when n is the last line or the
// pool is exhausted.
bool joinWithNext(Document& document, uint32_t n);

// Delete: past the end joins the next line (refused on the last line); else removes
// the byte under the cursor. `pastEnd` is cleared when the joined line reaches the cursor.
LineEdit deleteAtCursor(Document& document, ViewState& view, bool& pastEnd);

// Backspace: after column 1 removes the byte before the cursor; in column 1 joins the
// cursor line to the previous line (refused on line 1), the cursor after its old end.
LineEdit backspaceAtCursor(Document& document, ViewState& view);

// Tab stops of width `width` (columns are 1-based).
long nextTabStop(long column, int width);
long previousTabStop(long column, int width);

// Tab: in overtype the cursor moves to the next stop when it lies within the line;
// in insert mode blanks are inserted up to it.
LineEdit tabForward(Document& document, ViewState& view, const CursorEditing& editing, int width);
// Back-tab: in overtype the cursor moves to the previous stop (at least column 1); in
// insert mode the bytes between that stop and the cursor are removed (everything before
// the cursor when it stands before the second stop).
LineEdit tabBackward(Document& document, ViewState& view, const CursorEditing& editing, int width);

}  // namespace qv
