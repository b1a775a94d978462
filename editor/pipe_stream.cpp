// Loading from and saving to the editor pipe; see pipe_stream.h.
#include "editor/pipe_stream.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include "editor/document_loading.h"
#include "editor/record_io.h"
#include "platform/named_pipe.h"

namespace qv {

namespace {

// True while the connection has not been ended or broken by the other side.
bool connectionStands(int fd) {
    // POLLRDHUP reports the other side shutting down its writing, while POLLHUP, POLLERR and
    // POLLNVAL come back without being asked. The zero timeout makes this a check, not a wait.
    pollfd watched{fd, POLLRDHUP, 0};
    // A failing poll counts as a broken connection.
    if (::poll(&watched, 1, 0) < 0) return false;
    return (watched.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) == 0;
}

void reopen(Document& document) {
    // The old connection is closed before a fresh one is opened by the document's file name. When
    // that fails the handle stays empty, and the next save reports the pipe as not connected.
    document.handle.reset();
    document.handle = openEditorPipe(document.fileName);
}

}  // namespace

UniqueFd openEditorPipe(const std::string& pipeName, Status* status) {
    return openPipe(pipeName, status, PIPE_OPEN_WAIT_MS);
}

LoadReport loadFromPipe(Document& document, ViewState& view, const ProgressHook& onProgress) {
    LoadReport report;
    UniqueFd connection = openEditorPipe(document.fileName, &report.status);
    if (!connection) {
        // The document still becomes an empty one, so editing goes on; only when even that fails
        // is the result NoMemory.
        report.result = LoadResult::NotOpened;
        if (!createEmpty(document, view)) report.result = LoadResult::NoMemory;
    } else {
        ByteSource source(connection.get(), 1 << 16);
        source.setProgress(onProgress);
        report.result = loadRecords(document, view, source, RecordSource::Pipe);
        if (report.result == LoadResult::ReadError) report.status = Status::failure(source.error(), "read error");
        if (report.result == LoadResult::Failure)
            report.status = Status::failure(EINVAL, "delimited records cannot travel on the pipe");
    }
    // The loading connection is closed, and a new one is kept in the document for saving.
    connection.reset();
    reopen(document);
    return report;
}

SaveReport saveToPipe(Document& document, const ProgressHook& onProgress) {
    SaveReport report;
    if (!document.handle || !connectionStands(document.handle.get())) {
        report = saveFailure(SaveResult::CannotOpen, Status::failure(EPIPE, "the pipe " + document.fileName + " is not connected"));
    } else if (isDelimitedText(document.format)) {
        report = saveFailure(SaveResult::WrongFormat,
                        Status::failure(EINVAL, "delimited records cannot travel on the pipe"));
    } else if (const uint32_t line = firstUnwritableLine(document)) {
        report = saveFailure(SaveResult::RecordTooLong,
                        Status::failure(EOVERFLOW, "line " + std::to_string(line) + " is too long for its length header"));
        report.line = line;
    } else {
        ByteSink sink(document.handle.get(), ByteSink::Kind::Socket, 1 << 16);
        sink.setProgress(onProgress);
        RecordWriter writer(sink, document.format, document.has(DocFlags::Ebcdic), RecordLayout::Pipe);
        // writer.finish() runs only when forEach returns true, and the flush only when both did.
        const bool written = document.lines.forEach([&](const Line& line) {
            return writer.write(line.text, line.length, line.keptIn);
        }) && writer.finish();
        const bool flushed = written && sink.flush();
        // The connection program counts every save of which it read a byte.
        if (sink.written() > 0) ++document.pipeSaves;
        if (!flushed) {
            // The sink's error is put in errno, which fromErrno reports.
            errno = sink.error();
            report = saveFailure(SaveResult::WriteFailed, Status::fromErrno("cannot write to " + document.fileName));
        }
    }
    // Every save, failed or not, ends on a fresh connection for the next one.
    reopen(document);
    return report;
}

}  // namespace qv
