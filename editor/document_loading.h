// Internal to the editor core: fills an empty document from a record source; shared
// by the file loader and the pipe loader.
#pragma once
#include "editor/document.h"
#include "editor/document_file.h"
#include "editor/record_io.h"

namespace qv {

// Appends every record of `source` in the document's format; the document ends with at
// least one line and is ready. When the source ends other than at its end, NoSave is set.
LoadResult loadRecords(Document& document, ViewState& view, ByteSource& source, RecordSource from);

}  // namespace qv
