// Load and save of the current document wherever it lives: the editor pipe when its
// name begins with "\PIPE\", else a local file. The window's loader and saver threads
// call these.
#pragma once
#include <functional>

#include "editor/command_line.h"
#include "editor/document_file.h"
#include "editor/pipe_stream.h"

namespace qv {

inline LoadReport loadDocument(Document& document, ViewState& view, const std::function<void()>& onBinary = {},
                               const ProgressHook& onProgress = {}) {
    return isPipeName(document.fileName) ? loadFromPipe(document, view, onProgress)
                                         : loadFile(document, view, onBinary, onProgress);
}

inline SaveReport saveDocument(Document& document, const ProgressHook& onProgress = {}) {
    return isPipeName(document.fileName) ? saveToPipe(document, onProgress) : saveFile(document, onProgress);
}

}  // namespace qv
