// The editor's side of the editor pipe stream (pipe mode): the records arrive on one
// connection to the "\PIPE\..." name, which the connection program ends when all are
// sent; after the load and after every save the editor opens a fresh connection, and
// each save sends every line on it in the pipe layout (length headers or fixed
// records, never delimiters) and then closes it.
#pragma once
#include <string>

#include "editor/document_file.h"
#include "platform/unique_fd.h"

namespace qv {

// How long opening waits while the connection program keeps the pipe busy.
inline constexpr int PIPE_OPEN_WAIT_MS = 60000;

// Opens a connection to the editor pipe, waiting while it is busy.
UniqueFd openEditorPipe(const std::string& pipeName, Status* status = nullptr);

// Loads the records arriving on the pipe document.fileName into the (empty) document,
// until the writer ends the connection; then opens the pipe again and keeps that
// connection in document.handle for the first save. No binary detection, no read-only
// fallback. A pipe that cannot be opened gives NotOpened and an empty document.
LoadReport loadFromPipe(Document& document, ViewState& view, const ProgressHook& onProgress = {});

// Sends every line through document.handle after checking that the connection still
// stands, closes it (the end of the save) and opens the pipe again for the next save,
// whatever the outcome. Success means the lines were sent; whether the client stored
// them arrives later as a save outcome (platform/save_outcome.h) that names the save
// by its number: a save of which any byte reached the pipe raises document.pipeSaves.
SaveReport saveToPipe(Document& document, const ProgressHook& onProgress = {});

}  // namespace qv
