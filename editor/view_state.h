// The cursor, the window's left column and the selection of the document shown: what
// the window's keys move, what every edit leaves behind and what undo and redo bring back.
#pragma once

namespace qv {

// Selection: all four -1 when nothing is selected.
struct Selection {
    long anchorLine = -1;
    long anchorColumn = -1;
    long endLine = -1;
    long endColumn = -1;
    bool active() const { return anchorLine != -1; }
    bool operator==(const Selection&) const = default;
};

// The cursor and window position (1-based). The line count and the top line number
// are the Document's lineCount() and topLine.
struct ViewState {
    long cursorLine = 1;
    long cursorColumn = 1;  // up to the line's length + 1
    long leftColumn = 1;
    Selection selection;
    bool documentReady = false;
};

}  // namespace qv
