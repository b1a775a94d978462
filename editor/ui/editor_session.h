// Everything one qvedit process edits with: the current document, the cursor and window
// position, the edit buffer, the cursor's modes, the display settings, and the state of
// the prefix area and the command line. The window owns one; the view, the file commands
// and the progress windows work on it.
#pragma once
#include <memory>

#include "editor/command_entry.h"
#include "editor/document.h"
#include "editor/edit_buffer.h"
#include "editor/input_focus.h"
#include "editor/prefix_area.h"
#include "editor/ui/display_settings.h"

namespace qv {

struct CursorModes {
    bool insertMode = false;      // starts in overtype
    bool pastEnd = false;         // the cursor stands one past the end of its line
    long preferredColumn = 1;     // where Up and Down bring the column back to
    HexEntry hex;                 // first hex digit pending
};

struct EditorSession {
    std::unique_ptr<Document> document = std::make_unique<Document>();
    ViewState view;
    EditBuffer buffer;
    CursorModes cursor;
    DisplaySettings display;
    FocusArea focus = FocusArea::Text;  // the area that takes the keyboard
    PrefixCursor prefix;
    PendingLineCommands lineCommands;
    CommandEntry command;
    CommandHistory history;
    // True while a loader thread fills the document: nothing may read or change it.
    bool loading = false;

    bool ready() const { return view.documentReady && !loading; }
};

}  // namespace qv
