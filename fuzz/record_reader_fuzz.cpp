// Fuzz target: the record readers of every editor format, from a file (load, import
// after the last line, import in place of the lines) and from the editor pipe.
//
// Input: three control bytes, then the records' bytes.
//   byte 0, bits 0-2: the format: 0 CR-LF lines, 1 LF lines, 2 length headers of
//     1 + byte 1 % 4 bytes, 3 fixed arbitrary and 4 fixed absolute records of
//     8 + (bytes 1-2 % 32753) bytes, 5 length headers of byte 1's signed size and
//     6 fixed records of bytes 1-2's signed length (both may lie outside the limits),
//     7 four-byte headers (the pipe's layout);
//   byte 0, bits 6-7: the source: 0 load a file, 1 the pipe, 2 import appended,
//     3 import replacing.
// A length header may announce up to 2^32 - 1 bytes that never come.
//
// Every record is a copy of input bytes, so the lines never hold more than the input.
// A document loaded whole in a length-header or fixed-arbitrary format is written back
// in its layout as a save writes it (runs of lines straight from the blocks they were
// read into) and read again: the same lines must come back, and the bytes written
// must be as many as the save's measure says.
#include <string>
#include <vector>

#include "editor/document_file.h"
#include "editor/document_loading.h"
#include "editor/record_io.h"
#include "fuzz_target.h"

namespace {

constexpr size_t CONTROL_BYTES = 3;
// The pipe's buffer size: the file loader's megabyte buffer is its own.
constexpr size_t SMALL_BUFFER = 1 << 16;

qv::RecordFormat formatOf(const uint8_t* control) {
    const int wide = (control[1] << 8) | control[2];
    const int fixedLength = qv::MIN_FIXED_LENGTH + wide % (qv::MAX_FIXED_LENGTH - qv::MIN_FIXED_LENGTH + 1);
    switch (control[0] & 0x07) {
        case 0: return qv::RecordFormat{0, false, qv::Delimiter::CrLf, false};
        case 1: return qv::RecordFormat{0, false, qv::Delimiter::Lf, false};
        case 2: return qv::RecordFormat{1 + control[1] % 4, false, qv::Delimiter::Header, false};
        case 3: return qv::RecordFormat{fixedLength, true, qv::Delimiter::CrLf, false};
        case 4: return qv::RecordFormat{fixedLength, true, qv::Delimiter::CrLf, true};
        case 5: return qv::RecordFormat{int8_t(control[1]), false, qv::Delimiter::Header, false};
        case 6: return qv::RecordFormat{int16_t(wide), true, qv::Delimiter::CrLf, false};
        default: return qv::RecordFormat{4, false, qv::Delimiter::Header, false};
    }
}

std::vector<std::string> linesOf(const qv::Document& document) {
    std::vector<std::string> lines;
    document.lines.forEach([&](const qv::Line& line) {
        lines.emplace_back(reinterpret_cast<const char*>(line.text), line.length);
        return true;
    });
    return lines;
}

// Writes the document in its format and layout and reads it back from `from`.
void expectSameAfterRoundTrip(const qv::Document& document, qv::RecordSource from) {
    const qv::RecordLayout layout = from == qv::RecordSource::Pipe ? qv::RecordLayout::Pipe : qv::RecordLayout::File;
    qv::UniqueFd file = qvfuzz::memoryFile(nullptr, 0);
    if (!file) qvfuzz::fail("no memory file");
    qv::ByteSink sink(file.get(), qv::ByteSink::Kind::File, SMALL_BUFFER);
    qv::RecordWriter writer(sink, document.format, false, layout);
    const bool written = document.lines.forEach([&](const qv::Line& line) {
        return writer.write(line.text, line.length, line.keptIn);
    }) && writer.finish();
    if (!written || !sink.flush()) qvfuzz::fail("lines that were read cannot be written in their format");
    if (sink.written() != qv::savedByteCount(document, layout)) qvfuzz::fail("the save's measure differs from its bytes");

    if (lseek(file.get(), 0, SEEK_SET) != 0) qvfuzz::fail("cannot rewind the memory file");
    qv::Document again(qv::poolSizeForFile((long long)sink.written()));
    again.format = document.format;
    qv::ViewState view;
    qv::ByteSource source(file.get(), SMALL_BUFFER);
    if (qv::loadRecords(again, view, source, from) != qv::LoadResult::Loaded) qvfuzz::fail("written lines do not load");
    if (linesOf(again) != linesOf(document)) qvfuzz::fail("written lines load as other lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < CONTROL_BYTES) return 0;
    const qv::RecordFormat format = formatOf(data);
    const int source = data[0] >> 6;
    const uint8_t* records = data + CONTROL_BYTES;
    const size_t recordsSize = size - CONTROL_BYTES;
    qv::UniqueFd file = qvfuzz::memoryFile(records, recordsSize);
    if (!file) qvfuzz::fail("no memory file");

    qv::Document document(qv::poolSizeForFile((long long)recordsSize));
    document.format = format;
    qv::ViewState view;
    qv::LoadResult result;
    uint64_t before = 0;  // bytes held before the records were read
    if (source == 1) {
        qv::ByteSource pipe(file.get(), SMALL_BUFFER);
        result = qv::loadRecords(document, view, pipe, qv::RecordSource::Pipe);
    } else if (source == 0) {
        document.fileName = qvfuzz::descriptorPath(file.get());
        result = qv::loadFile(document, view).result;
    } else {
        const std::string kept = "kept line";
        qv::RecordAppender appender(document, view);
        if (!appender.append(reinterpret_cast<const uint8_t*>(kept.data()), uint32_t(kept.size())) || !appender.finish()) {
            qvfuzz::fail("no room for one line");
        }
        before = kept.size();
        result = qv::importFile(document, view, qvfuzz::descriptorPath(file.get()), source == 3, {}).result;
    }

    if (document.lineCount() == 0) qvfuzz::fail("a document was left without lines");
    uint64_t held = 0;
    document.lines.forEach([&](const qv::Line& line) {
        if (line.length > line.capacity) qvfuzz::fail("a line is longer than its buffer");
        held += line.length;
        return true;
    });
    if (held > before + recordsSize) qvfuzz::fail("the lines hold more bytes than the input");

    const bool roundTrips = qv::isValidFormat(document.format) &&
                            (qv::isHeaderFormat(document.format) || (document.format.fixed && !document.format.absolute));
    if (result == qv::LoadResult::Loaded && roundTrips && source <= 1) {
        expectSameAfterRoundTrip(document, source == 1 ? qv::RecordSource::Pipe : qv::RecordSource::File);
    }
    return 0;
}
