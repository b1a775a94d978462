// The editor on the system clipboard: copied lines go there in two forms at once, the
// display text as "text/plain" for other programs and the raw form under the editor's
// own MIME type, which a paste into the editor prefers. The Edit commands (Undo, Redo,
// Cut, Copy, Paste, Delete), their keys and the prefix area's Enter (run the line
// commands) are EditorView members defined beside these (clipboard_commands.cpp).
#pragma once
#include <optional>

#include "editor/clipboard_forms.h"

namespace qv {

inline constexpr const char* RAW_CLIP_MIME_TYPE = "application/x-quorvane-records";

// The Edit menu's command ids.
enum EditCommand : int {
    CMD_UNDO = 121,
    CMD_CUT = 122,
    CMD_COPY = 123,
    CMD_PASTE = 124,
    CMD_DELETE = 126,
    CMD_REDO = 128,
};

// Replaces the clipboard's content with both forms of `content` (the text form shown
// through the code page).
void putOnClipboard(const ClipContent& content, const CodePage& page);
// The clipboard's content for a paste: the raw form when it is there and sound, else
// the plain text stored through the code page; nothing when the clipboard holds neither.
std::optional<ClipContent> clipboardContent(const CodePage& page);
// True when the clipboard holds plain text or the raw form.
bool clipboardHoldsText();

}  // namespace qv
