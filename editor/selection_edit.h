// Copy, Delete and Paste of the selection on the document, without any window system:
// the selected bytes become clipboard content (clipboard_forms.h), a selected range
// is removed, and clipboard content is inserted at the cursor. The window's Edit
// commands and the line commands run through these. Each change is one step of the
// document's history.
#pragma once
#include <cstdint>

#include "editor/clipboard_forms.h"
#include "editor/document.h"

namespace qv {

// No line grows beyond this, and a document holds at most LINE_COUNT_LIMIT lines.
inline constexpr uint32_t LINE_LENGTH_LIMIT = CLIP_RECORD_LIMIT;
inline constexpr uint32_t LINE_COUNT_LIMIT = 0x7FFFFFFF;

// A selection in reading order, columns 1-based and inclusive. A start column of 1 or
// less starts at the beginning of the start line; an end column of 0 ends just before
// the end line (its line break included, nothing of the end line itself). An end line
// after the last line (with end column 0) runs to the end of the document.
struct SelectionRange {
    long startLine = 1;
    long startColumn = 1;
    long endLine = 1;
    long endColumn = 0;
};

// A selection exists when its end line is at least 1 and its end column at least 0.
bool hasSelection(const Selection& selection);
// The anchor and the end of the selection, whichever comes first as the start.
SelectionRange orderedSelection(const Selection& selection);
// Lines `first` to `last` as a whole: from column 1 of the first to column 0 of the
// line after the last.
SelectionRange wholeLines(long first, long last);

// The selected bytes as clipboard content.
ClipContent copyRange(const Document& document, const SelectionRange& range);

// Removes the range: inside one line its bytes; over several lines the start line
// keeps what stands before the start column and takes what follows the range (the
// end line's rest, or the whole end line for an end column of 0), and the lines after
// it up to the end line go; whole lines simply go. The cursor goes to the start, its
// column at most the line's length (+ 1 in insert mode); the selection is cleared; the
// top line moves off the removed lines. False (nothing changed) when the start line
// cannot grow to hold what follows the range.
bool deleteRange(Document& document, ViewState& view, const SelectionRange& range, bool insertMode);

enum class PasteResult {
    Pasted,
    TooLong,       // a line would exceed LINE_LENGTH_LIMIT: nothing changed
    TooManyLines,  // the document would exceed LINE_COUNT_LIMIT lines: nothing changed
    NoMemory,      // the pool could not supply the lines: nothing changed
};

// Inserts the content at the cursor. One record without a line break goes into the
// cursor line, the cursor behind it. Otherwise the cursor line is split at the cursor:
// the first record joins the part before it, every further record is a new line, and
// the part from the cursor on follows the last record (as its own line when the
// content ends with a line break, where the cursor then goes; else the cursor stands
// behind the last record). Bytes go in as they are.
PasteResult pasteContent(Document& document, ViewState& view, const ClipContent& content, bool insertMode);

}  // namespace qv
