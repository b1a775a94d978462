// Loading, importing and saving local files; see document_file.h.
#include "editor/document_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/document_loading.h"
#include "editor/record_io.h"
#include "platform/replacement_file.h"

namespace qv {

namespace {

// Opens a regular file for reading; anything else (directory, device, FIFO) is refused
// so that loading can neither fail oddly nor read without end.
UniqueFd openRegularFile(const std::string& path, Status& status) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        status = Status::fromErrno("cannot open " + path);
        return fd;
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        status = Status::failure(EINVAL, path + " is not a regular file");
        return UniqueFd();
    }
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

// How reading records into the lines stopped; Record: the lines could take no more.
LoadResult resultOf(ReadResult read) {
    switch (read) {
    case ReadResult::End: return LoadResult::Loaded;
    case ReadResult::ReadError: return LoadResult::ReadError;
    case ReadResult::Record: return LoadResult::NoMemory;
    case ReadResult::Failure: break;
    }
    return LoadResult::Failure;
}

}  // namespace

SaveReport saveFailure(SaveResult result, Status status) {
    SaveReport report;
    report.result = result;
    report.status = std::move(status);
    return report;
}

LoadResult loadRecords(Document& document, ViewState& view, ByteSource& source, RecordSource from) {
    RecordAppender appender(document, view);
    // The records stay in the blocks they are read into; lines point at them there.
    source.keepIn(&document.lines.textBlocks());
    RecordReader reader(source, document.format, from);
    LoadResult result = resultOf(reader.readEach(
        [&](const uint8_t* bytes, uint32_t count) { return appender.append(bytes, count, source.block()); }));
    source.keepIn(nullptr);
    if (!appender.finish()) result = LoadResult::NoMemory;
    // Part of the input is missing: a save would put the part over the whole.
    if (result != LoadResult::Loaded) document.flags |= DocFlags::NoSave;
    view.documentReady = true;
    return result;
}

size_t poolSizeForName(const std::string& name) {
    if (name.rfind("\\PIPE\\", 0) == 0) return POOL_SIZE_NEW;
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) return POOL_SIZE_NEW;
    return poolSizeForFile(info.st_size);
}

LoadReport loadFile(Document& document, ViewState& view, const std::function<void()>& onBinary,
                    const ProgressHook& onProgress) {
    LoadReport report;
    UniqueFd fd = openRegularFile(document.fileName, report.status);
    if (!fd) {
        // Only a file that does not exist is a new one. One that exists but cannot be
        // read (no permission, not a regular file) is an error, and the empty document
        // must never be saved over it.
        if (report.status.code == ENOENT) {
            document.flags |= DocFlags::NotFound;
            report.result = LoadResult::NotOpened;
        } else {
            document.flags |= DocFlags::NoSave;
            report.result = LoadResult::Unreadable;
        }
        if (!createEmpty(document, view)) report.result = LoadResult::NoMemory;
        return report;
    }
    // A file this user may not write, or whose folder takes no new file, cannot be saved
    // either (a save replaces it).
    if (!checkReplaceable(document.fileName).ok()) document.flags |= DocFlags::ReadOnly | DocFlags::NoSave;
    ByteSource source(fd.get());
    source.setProgress(onProgress);
    if (isDelimitedText(document.format) && looksBinary(source)) {
        document.format.fixed = true;
        document.format.recordLength = DEFAULT_FIXED_LENGTH;
        report.binary = true;
        if (onBinary) onBinary();
    }
    report.result = loadRecords(document, view, source, RecordSource::File);
    if (report.result == LoadResult::ReadError) report.status = Status::failure(source.error(), "read error");
    document.handle = std::move(fd);
    return report;
}

LoadReport importFile(Document& document, ViewState& view, const std::string& path, bool replace,
                      const UndoConsent& consent) {
    LoadReport report;
    UniqueFd fd = openRegularFile(path, report.status);
    if (!fd) {
        report.result = LoadResult::NotOpened;
        return report;
    }
    EditStep step(document, &view);
    if (replace) {
        // The lines replaced stay in the history; when it cannot hold them, the user decides.
        if (!document.history.canRecord(EditHistory::removalSize(document.lines, 1, document.lineCount()))) {
            if (!consent || !consent()) {
                report.result = LoadResult::Declined;
                return report;
            }
            document.history.forgo();
        }
        eraseLines(document, 1, document.lineCount());
        view.cursorLine = 1;
        view.cursorColumn = 1;
        view.leftColumn = 1;
        document.topLine = 1;
        document.lineAfterWindow = 1;
    }
    ByteSource source(fd.get());
    source.keepIn(&document.lines.textBlocks());
    RecordReader reader(source, document.format, RecordSource::File);
    bool intoFirstLine = replace;
    report.result = resultOf(reader.readEach([&](const uint8_t* bytes, uint32_t count) {
        const bool stored = intoFirstLine ? setLineText(document, 1, bytes, count, GrowMargin::Paste)
                                          : appendLine(document, bytes, count, source.block());
        intoFirstLine = false;
        return stored;
    }));
    source.keepIn(nullptr);
    return report;
}

uint64_t savedByteCount(const Document& document, RecordLayout layout) {
    uint64_t total = 0;
    document.lines.forEach([&](const Line& line) {
        total += recordByteCount(document.format, layout, line.length);
        return true;
    });
    return total;
}

uint32_t firstUnwritableLine(const Document& document) {
    // Only a length header shorter than 4 bytes limits a record.
    if (!isHeaderFormat(document.format) || document.format.recordLength == MAX_HEADER_SIZE) return 0;
    uint32_t number = 0;
    uint32_t found = 0;
    document.lines.forEach([&](const Line& line) {
        ++number;
        if (fitsFormat(document.format, line.length)) return true;
        found = number;
        return false;
    });
    return found;
}

bool hasWrongLengthLines(const Document& document) {
    const uint32_t length = uint32_t(std::max(document.format.recordLength, 0));
    return !document.lines.forEach(
        [&](const Line& line) { return line.capacity >= length && line.length == length; });
}

SaveReport saveFile(Document& document, const ProgressHook& onProgress) {
    if (const uint32_t line = firstUnwritableLine(document)) {
        SaveReport report = saveFailure(SaveResult::RecordTooLong,
                                        Status::failure(EOVERFLOW, "line " + std::to_string(line) +
                                                                       " is too long for its length header"));
        report.line = line;
        return report;
    }
    // Checked at every save: the file's permissions may have changed since it was loaded.
    if (Status writable = checkReplaceable(document.fileName); !writable.ok())
        return saveFailure(SaveResult::CannotOpen, std::move(writable));
    ReplacementFile out;
    if (Status opened = out.open(document.fileName, umaskedFileMode()); !opened.ok())
        return saveFailure(SaveResult::CannotOpen, std::move(opened));
    const std::string& target = out.target();
    ByteSink sink(out.fd());
    sink.setProgress(onProgress);
    RecordWriter writer(sink, document.format, document.has(DocFlags::Ebcdic), RecordLayout::File);
    const bool written = document.lines.forEach([&](const Line& line) {
        return writer.write(line.text, line.length, line.keptIn);
    }) && writer.finish();
    if (!written || !sink.flush()) {
        errno = sink.error();
        return saveFailure(SaveResult::WriteFailed, Status::fromErrno("cannot write " + target));
    }
    if (Status committed = out.commit(); !committed.ok()) return saveFailure(SaveResult::WriteFailed, std::move(committed));
    document.handle.reset(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    document.flags &= uint8_t(~DocFlags::NotFound);
    return SaveReport{};
}

std::string loadStatusText(const Document& document, LoadResult result) {
    switch (result) {
    case LoadResult::Unreadable:
    case LoadResult::ReadError:
    case LoadResult::Failure:
    case LoadResult::NoMemory: return "Error Loading!";
    case LoadResult::Loaded:
    case LoadResult::NotOpened:
    case LoadResult::Declined: break;
    }
    if (document.handle) return document.has(DocFlags::ReadOnly) ? "Loaded (Read Only)" : "Loaded";
    return document.has(DocFlags::NotFound) ? "New (Not Found)" : "New (Empty)";
}

}  // namespace qv
