// Reading and writing records in the five layouts, on a file or on the editor pipe.
// ByteSource and ByteSink buffer a descriptor; RecordReader cuts the byte stream into
// records by the document's format; writeRecord lays one line out again.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    TextBlock* openBlock();  // a fresh block from blocks_, nullptr when none is to be had

    int fd_;
    std::vector<uint8_t> own_;
    uint8_t* buffer_;  // the own buffer or the current block's bytes
    size_t size_;
    TextBlocks* blocks_ = nullptr;
    TextBlock* block_ = nullptr;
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
    // Reads records until the input stops, handing each to take(bytes, count) (its bytes
    // valid as next()'s are), which returns false to stop early. Returns how the reading
    // stopped; Record when take stopped it. Delimited lines are cut out of all the bytes
    // at hand in one pass rather than with a call each.
    template <class Take>
    ReadResult readEach(Take&& take) {
        if (!isDelimitedText(format_) || from_ == RecordSource::Pipe) {
            for (;;) {
                const uint8_t* bytes = nullptr;
                uint32_t count = 0;
                const ReadResult read = next(bytes, count);
                if (read != ReadResult::Record) return read;
                if (!take(bytes, count)) return ReadResult::Record;
            }
        }
        for (;;) {
            const size_t have = source_.fill(MAX_DELIMITED_PIECE);
            if (have == 0) return source_.error() != 0 ? ReadResult::ReadError : ReadResult::End;
            const uint8_t* at = source_.data();
            const bool rest = source_.ended() || source_.error() != 0;
            size_t done = 0;
            while (done < have) {
                uint32_t count = 0;
                const size_t taken = cutDelimited(at + done, have - done, rest, count);
                if (taken == 0) break;
                const bool more = take(at + done, count);
                done += taken;
                if (!more) {
                    source_.consume(done);
                    return ReadResult::Record;
                }
            }
            source_.consume(done);
        }
    }

private:
    ReadResult nextDelimited(const uint8_t*& bytes, uint32_t& count);
    // The delimited record at the start of `available` bytes (all the input left when
    // `rest` is set): sets its length (line end, end-of-file mark and everything from a
    // 0x00 on cut off) and returns how many bytes it takes, line end included; 0 when
    // more bytes are needed to find its end.
    size_t cutDelimited(const uint8_t* piece, size_t available, bool rest, uint32_t& count);
    ReadResult nextHeader(const uint8_t*& bytes, uint32_t& count);
    ReadResult nextFixed(const uint8_t*& bytes, uint32_t& count);
    // Reads up to `count` bytes as one record (fewer when the input ends).
    void takeBytes(size_t count, const uint8_t*& bytes, uint32_t& got);

    ByteSource& source_;
    RecordFormat format_;
    RecordSource from_;
    std::vector<uint8_t> large_;  // records larger than the source's buffer
    size_t nulFree_ = 0;          // delimited: how many bytes from the next record's start hold no 0x00
};

inline size_t RecordReader::cutDelimited(const uint8_t* piece, size_t available, bool rest, uint32_t& count) {
    const size_t limit = std::min<size_t>(available, MAX_DELIMITED_PIECE);
    const auto* lineFeed = static_cast<const uint8_t*>(std::memchr(piece, LINE_FEED, limit));
    if (lineFeed == nullptr && limit < MAX_DELIMITED_PIECE && !rest) return 0;
    const size_t pieceLength = lineFeed != nullptr ? size_t(lineFeed - piece) + 1 : limit;
    size_t n = pieceLength;
    if (n > 0 && piece[n - 1] == LINE_FEED) --n;
    if (format_.delimiter == Delimiter::CrLf && n > 0 && piece[n - 1] == CARRIAGE_RETURN) --n;
    if (n > 0 && piece[n - 1] == END_OF_FILE_MARK) --n;
    // The record ends at its first 0x00. The bytes at hand are searched for one once, not
    // record by record: again only behind a 0x00 found.
    if (nulFree_ < n) {
        const auto* nul = static_cast<const uint8_t*>(std::memchr(piece + nulFree_, 0, available - nulFree_));
        nulFree_ = nul != nullptr ? size_t(nul - piece) : available;
    }
    count = uint32_t(std::min(n, nulFree_));
    nulFree_ -= std::min(nulFree_, pieceLength);
    return pieceLength;
}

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

// True when a record of `count` bytes can be written in the format (its length fits
// the header size).
inline bool fitsFormat(const RecordFormat& format, uint32_t count) {
    if (!isHeaderFormat(format)) return true;
    if (format.recordLength < MIN_HEADER_SIZE || format.recordLength > MAX_HEADER_SIZE) return false;
    return format.recordLength == MAX_HEADER_SIZE || count < (uint32_t(1) << (8 * format.recordLength));
}

// Byte i of a record's length header: the length big-endian in `size` bytes.
inline uint8_t headerByte(uint32_t count, size_t size, size_t i) { return uint8_t(count >> (8 * (size - 1 - i))); }

// Writes lines as records, as writeRecord() does line by line; but a run of lines whose
// records still lie laid out in a text block, byte for byte as they must be written
// (their headers or line ends included, as a load read them), goes to the sink in one
// piece straight from the block.
class RecordWriter {
public:
    RecordWriter(ByteSink& sink, const RecordFormat& format, bool ebcdic, RecordLayout layout);
    // One line: `count` bytes at `bytes`, which lie in `keptIn` when it is given.
    bool write(const uint8_t* bytes, uint32_t count, const TextBlock* keptIn) {
        // The common case, kept short: the line's record follows the run in its block.
        if (run_ != nullptr && (count == 0 || keptIn == run_)) {
            if (const uint8_t* end = laidOutEnd(*run_, runEnd_, bytes, count)) {
                runEnd_ = end;
                return true;
            }
        }
        return writeOutsideRun(bytes, count, keptIn);
    }
    // Writes the run still pending; false when a write failed.
    bool finish();

private:
    // The end of the record of `count` bytes laid out from `at` in `block` (its bytes at
    // `bytes` unless count is 0), or nullptr when the block holds other bytes there.
    const uint8_t* laidOutEnd(const TextBlock& block, const uint8_t* at, const uint8_t* bytes, uint32_t count) const;
    // Ends the run and starts another at this line, or writes the line by itself.
    bool writeOutsideRun(const uint8_t* bytes, uint32_t count, const TextBlock* keptIn);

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

inline const uint8_t* RecordWriter::laidOutEnd(const TextBlock& block, const uint8_t* at, const uint8_t* bytes,
                                               uint32_t count) const {
    if (!inPlace_ || !fitsFormat(format_, count)) return nullptr;
    if (format_.fixed && format_.absolute && count != uint32_t(format_.recordLength)) return nullptr;
    const size_t size = headerSize_ + count + lineEndSize_;
    if (!block.holds(at, size) || (count > 0 && bytes != at + headerSize_)) return nullptr;
    // A few bytes each: compared in place.
    for (size_t i = 0; i < headerSize_; ++i)
        if (at[i] != headerByte(count, headerSize_, i)) return nullptr;
    const uint8_t* end = at + headerSize_ + count;
    for (size_t i = 0; i < lineEndSize_; ++i)
        if (end[i] != lineEnd_[i]) return nullptr;
    return at + size;
}

// How many bytes writeRecord() writes for a line of `count` bytes.
uint64_t recordByteCount(const RecordFormat& format, RecordLayout layout, uint32_t count);

}  // namespace qv
