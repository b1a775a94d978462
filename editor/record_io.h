// Reading and writing records in the five layouts, on a file or on the editor pipe.
// ByteSource and ByteSink buffer a descriptor; RecordReader cuts the byte stream into
// records by the document's format; writeRecord lays one line out again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "editor/record_format.h"

namespace qv {

// Told the running total of bytes read or written, once per buffer load, so that a
// window can show how far a long load or save has come. Runs on the working thread.
using ProgressHook = std::function<void(uint64_t bytesDone)>;

// Reads a descriptor through a large buffer, completing short reads.
class ByteSource {
public:
    explicit ByteSource(int fd, size_t bufferSize = 1 << 20);
    // Makes at least `count` bytes (or all that remain) readable at data(); returns how
    // many are there. Stops early at the end of the input or a read error.
    size_t fill(size_t count);
    const uint8_t* data() const { return buffer_.data() + begin_; }
    size_t available() const { return end_ - begin_; }
    void consume(size_t count) { begin_ += count; }
    bool ended() const { return ended_; }
    int error() const { return error_; }  // errno of a failed read, else 0
    size_t capacity() const { return buffer_.size(); }
    void setProgress(ProgressHook hook) { progress_ = std::move(hook); }

private:
    int fd_;
    std::vector<uint8_t> buffer_;
    ProgressHook progress_;
    uint64_t total_ = 0;  // bytes read from the descriptor so far
    size_t begin_ = 0;
    size_t end_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

enum class ReadResult {
    Record,     // a record was read
    End,        // the input ended (the only successful stop)
    ReadError,  // the input reported an error, or ended inside a length header
    Failure,    // no record for another reason (a delimited format on the pipe)
};

// Where the records come from: a file, or the editor pipe (no delimited formats; a
// broken connection at a record's start is the end).
enum class RecordSource { File, Pipe };

class RecordReader {
public:
    RecordReader(ByteSource& source, const RecordFormat& format, RecordSource from);
    // The next record; its bytes stay valid until the next call.
    ReadResult next(const uint8_t*& bytes, uint32_t& count);

private:
    ReadResult nextDelimited(const uint8_t*& bytes, uint32_t& count);
    ReadResult nextHeader(const uint8_t*& bytes, uint32_t& count);
    ReadResult nextFixed(const uint8_t*& bytes, uint32_t& count);
    // Reads up to `count` bytes as one record (fewer when the input ends).
    void takeBytes(size_t count, const uint8_t*& bytes, uint32_t& got);

    ByteSource& source_;
    RecordFormat format_;
    RecordSource from_;
    std::vector<uint8_t> large_;  // records larger than the source's buffer
};

// True when the first `BINARY_PROBE_SIZE` bytes of the source hold a 0x00 byte.
bool looksBinary(ByteSource& source);

// Writes to a descriptor through a buffer, completing short writes; the first failed
// write is kept and every later put fails.
class ByteSink {
public:
    enum class Kind { File, Socket };  // sockets are written without raising SIGPIPE
    explicit ByteSink(int fd, Kind kind = Kind::File, size_t bufferSize = 1 << 20);
    bool put(const uint8_t* bytes, size_t count);
    bool flush();
    int error() const { return error_; }
    uint64_t written() const { return total_; }  // bytes that reached the descriptor
    void setProgress(ProgressHook hook) { progress_ = std::move(hook); }

private:
    bool writeOut(const uint8_t* bytes, size_t count);

    int fd_;
    Kind kind_;
    std::vector<uint8_t> buffer_;
    ProgressHook progress_;
    uint64_t total_ = 0;  // bytes written to the descriptor so far
    size_t used_ = 0;
    int error_ = 0;
};

enum class RecordLayout { File, Pipe };  // the pipe never carries delimiters

// Writes one line as a record. `ebcdic` picks the Fixed-Absolute filler (0x40, else 0x20).
bool writeRecord(ByteSink& sink, const RecordFormat& format, bool ebcdic, RecordLayout layout, const uint8_t* bytes,
                 uint32_t count);
// How many bytes writeRecord() writes for a line of `count` bytes.
uint64_t recordByteCount(const RecordFormat& format, RecordLayout layout, uint32_t count);
// True when a record of `count` bytes can be written in the format (its length fits
// the header size).
bool fitsFormat(const RecordFormat& format, uint32_t count);

}  // namespace qv
