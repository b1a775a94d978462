// Reading and writing records in the five layouts, on a file or on the editor pipe.
// ByteSource and ByteSink buffer a descriptor; RecordReader cuts the byte stream into
// records by the document's format; writeRecord lays one line out again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "editor/record_format.h"
#include "editor/text_blocks.h"

namespace qv {

// Told the running total of bytes read or written, once per buffer load, so that a
// window can show how far a long load or save has come. Runs on the working thread.
using ProgressHook = std::function<void(uint64_t bytesDone)>;

// Reads a descriptor through a large buffer, completing short reads. While it keeps its
// input in text blocks (keepIn), it reads into blocks taken from them instead, so that
// the bytes of every record stay where they were read: a full block is closed and
// reading goes on in a fresh one. Either way it never holds more unread bytes than its
// own buffer's size, and each read asks for at most that much.
class ByteSource {
public:
    explicit ByteSource(int fd, size_t bufferSize = 1 << 20);
    ~ByteSource();  // stops keeping (closes its block)
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Makes at least `count` bytes (or all that remain) readable at data(); returns how
    // many are there. Stops early at the end of the input or a read error.
    size_t fill(size_t count) { return end_ - begin_ >= count ? end_ - begin_ : fillMore(count); }
    const uint8_t* data() const { return buffer_ + begin_; }
    size_t available() const { return end_ - begin_; }
    void consume(size_t count) { begin_ += count; }
    bool ended() const { return ended_; }
    int error() const { return error_; }  // errno of a failed read, else 0
    size_t capacity() const { return own_.size(); }  // the most one fill() makes readable
    void setProgress(ProgressHook hook) { progress_ = std::move(hook); }

    // From now on reads into blocks of `blocks` (nullptr: back into the own buffer). When
    // no block can be had the source goes on in its own buffer.
    void keepIn(TextBlocks* blocks);
    // The block data() lies in while keeping, else nullptr.
    TextBlock* block() const { return block_; }

private:
    size_t fillMore(size_t count);
    // Moves the unread bytes to the start of `buffer` and reads on there.
    void settleIn(uint8_t* buffer, size_t size);
    // Makes room for `count` bytes from begin_ (begin_ + count would pass the end).
    void makeRoom(size_t count);
    // Leaves the current block for `next` (nullptr: the own buffer) and closes it.
    void leaveBlock(TextBlock* next);
    // A fresh block from blocks_, told how many more bytes the input holds.
    TextBlock* openBlock();

    int fd_;
    std::vector<uint8_t> own_;
    uint8_t* buffer_;  // the own buffer or the current block's bytes
    size_t size_;
    TextBlocks* blocks_ = nullptr;
    TextBlock* block_ = nullptr;
    uint64_t inputSize_ = 0;  // of a regular file while keeping, else 0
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
    // The next record; its bytes stay valid until the next call, or while the source keeps
    // them in a block when they lie in source.block().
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
    size_t nulFree_ = 0;          // delimited: how many bytes from the source's data() hold no 0x00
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
// Writes lines as records, as writeRecord() does line by line; but a run of lines whose
// records still lie laid out in a text block, byte for byte as they must be written
// (their headers or line ends included, as a load read them), goes to the sink in one
// piece straight from the block.
class RecordWriter {
public:
    RecordWriter(ByteSink& sink, const RecordFormat& format, bool ebcdic, RecordLayout layout);
    // One line: `count` bytes at `bytes`, which lie in `keptIn` when it is given.
    bool write(const uint8_t* bytes, uint32_t count, const TextBlock* keptIn);
    // Writes the run still pending; false when a write failed.
    bool finish();

private:
    // The end of the record of `count` bytes laid out from `at` in `block` (its bytes at
    // `bytes` unless count is 0), or nullptr when the block holds other bytes there.
    const uint8_t* laidOutEnd(const TextBlock& block, const uint8_t* at, const uint8_t* bytes, uint32_t count) const;

    ByteSink& sink_;
    RecordFormat format_;
    bool ebcdic_;
    RecordLayout layout_;
    size_t headerSize_;        // bytes in front of a record
    const uint8_t* lineEnd_;   // bytes behind a record
    size_t lineEndSize_;
    bool inPlace_;             // whether records of this format can be written from a block at all
    const TextBlock* run_ = nullptr;
    const uint8_t* runStart_ = nullptr;
    const uint8_t* runEnd_ = nullptr;
};

// How many bytes writeRecord() writes for a line of `count` bytes.
uint64_t recordByteCount(const RecordFormat& format, RecordLayout layout, uint32_t count);
// True when a record of `count` bytes can be written in the format (its length fits
// the header size).
bool fitsFormat(const RecordFormat& format, uint32_t count);

}  // namespace qv
