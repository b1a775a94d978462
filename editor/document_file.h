// Loading, importing and saving a Document as a local file in its record format.
// A save never rewrites the file in place: it writes a temporary file beside it,
// flushes it to disk and renames it over the original (keeping its permissions), so a
// failed or interrupted save leaves the original untouched.
#pragma once
#include <functional>
#include <string>

#include "editor/document.h"
#include "editor/record_io.h"
#include "platform/result.h"

namespace qv {

enum class LoadResult {
    Loaded,      // the reader reached the end of the input
    NotOpened,   // the file does not exist, or the pipe could not be opened: the document is empty
    Unreadable,  // the file exists but cannot be read: the document is empty and NoSave
    ReadError,   // the input reported an error: the records read so far stay
    Failure,     // no record for another reason (delimited format on the pipe)
    NoMemory,    // the pool ran out: the records read so far stay
    Declined,    // Import Replace: not run, as the user chose (the history could not hold the lines)
};

struct LoadReport {
    LoadResult result = LoadResult::Loaded;
    bool binary = false;  // binary detection switched the format to fixed 80
    Status status;        // what went wrong, for a diagnostic
};

// The first pool reservation for a document about to load `name` (Untitled names and
// pipe names get the size of a new document).
size_t poolSizeForName(const std::string& name);

// Loads the file named by document.fileName into the (empty) document. A file that does
// not exist sets NotFound; one that exists but cannot be read (no permission, not a
// regular file) is Unreadable and sets NoSave, so that the empty document can never be
// saved over it; one that cannot be written, or whose folder takes no new file (so that
// no save could replace it), sets ReadOnly and NoSave. A load that
// ends early (ReadError, Failure, NoMemory) keeps the records read so far and sets
// NoSave, so that the part can never be saved over the whole; Save as under another
// name stays open to keep what was read. The pipe loader follows the same rule.
// Under CR-LF and LF formats, a 0x00 in the first 2048 bytes switches to fixed 80 and
// calls onBinary (before the records are read) so the window can switch to hex.
// On return the document holds at least one line and is ready. onProgress hears the
// bytes read so far.
LoadReport loadFile(Document& document, ViewState& view, const std::function<void()>& onBinary = {},
                    const ProgressHook& onProgress = {});

// Reads `path` in the document's format (no binary detection) after the last line
// (append) or in place of every line (replace), as one step of the history. A file that
// cannot be opened changes nothing. When the history cannot hold the lines a replace
// removes, `consent` decides (none: Declined, nothing changes).
LoadReport importFile(Document& document, ViewState& view, const std::string& path, bool replace,
                      const UndoConsent& consent);

enum class SaveResult {
    Saved,
    CannotOpen,       // the output could not be created or opened
    WriteFailed,      // a write, the flush or the rename failed: the original is intact
    RecordTooLong,    // a line does not fit the length header: nothing written
    WrongFormat,      // the format cannot be written there (delimited on the pipe)
};

struct SaveReport {
    SaveResult result = SaveResult::Saved;
    uint32_t line = 0;  // RecordTooLong: the first line that does not fit
    Status status;
    bool ok() const { return result == SaveResult::Saved; }
};

// A report of a save that did not happen, for the reason given.
SaveReport saveFailure(SaveResult result, Status status);

// Writes every line to document.fileName; on success the document's handle is the
// saved file. A file this process may not write (checked at the time of the save, as
// opening it for writing would judge) is left alone: CannotOpen. Does not touch the
// Modified flag (the command clears it). onProgress hears the bytes written so far.
SaveReport saveFile(Document& document, const ProgressHook& onProgress = {});

// The size of the document written in its format (to measure a save's progress).
uint64_t savedByteCount(const Document& document, RecordLayout layout);

// The first line that cannot be written in the document's format, or 0.
uint32_t firstUnwritableLine(const Document& document);
// Fixed-Absolute check before Save: a line whose capacity is below the record length
// or whose length differs from it.
bool hasWrongLengthLines(const Document& document);

// Status line of the load window after a load: "Loaded (Read Only)", "Loaded",
// "New (Not Found)", "New (Empty)" or "Error Loading!".
std::string loadStatusText(const Document& document, LoadResult result);

}  // namespace qv
