// Record readers and writers for files and the editor pipe; see record_io.h.
#include "editor/record_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <utility>
#include <unistd.h>

namespace qv {

namespace {

// Only nextHeader uses this, and only for the pipe at a record's start.
bool isBrokenConnection(int error) { return error == ECONNRESET || error == EPIPE; }

}  // namespace

// ---- ByteSource ----

ByteSource::ByteSource(int fd, size_t bufferSize)
    : fd_(fd), own_(std::max<size_t>(bufferSize, 65536)), buffer_(own_.data()), size_(own_.size()) {}

// Leaving keeping mode closes the current block before the buffers go away.
ByteSource::~ByteSource() { keepIn(nullptr); }

void ByteSource::settleIn(uint8_t* buffer, size_t size) {
    const size_t unread = end_ - begin_;
    // memmove, because in the own buffer the unread bytes and their new place can overlap.
    std::memmove(buffer, buffer_ + begin_, unread);
    buffer_ = buffer;
    size_ = size;
    begin_ = 0;
    end_ = unread;
}

void ByteSource::leaveBlock(TextBlock* next) {
    TextBlock* left = block_;
    // Captured before settleIn resets begin_ to 0; it is how far reading got in the block being
    // closed.
    const size_t keptUpTo = begin_;
    if (next != nullptr) settleIn(next->bytes, next->size);
    else settleIn(own_.data(), own_.size());
    block_ = next;
    if (left != nullptr) blocks_->close(left, keptUpTo);
    // Keeping ends here also when openBlock gave nullptr, so the source goes on in its own buffer.
    if (next == nullptr) blocks_ = nullptr;
}

TextBlock* ByteSource::openBlock() {
    // Room for the unread bytes (less than a fill's count) and a whole fill after them.
    return blocks_->open(2 * own_.size());
}

void ByteSource::keepIn(TextBlocks* blocks) {
    // Keeping in the same blocks again changes nothing; switching to other blocks first leaves the
    // current block.
    if (blocks == blocks_) return;
    if (blocks_ != nullptr) leaveBlock(nullptr);
    if (blocks == nullptr) return;
    blocks_ = blocks;
    leaveBlock(openBlock());
}

void ByteSource::makeRoom(size_t count) {
    if (blocks_ != nullptr) {
        leaveBlock(openBlock());
        // A fresh block holds twice the own buffer, so count (at most its size) fits; when none
        // could be opened, blocks_ is now null and compaction in the own buffer follows.
        if (begin_ + count <= size_) return;
    }
    settleIn(own_.data(), own_.size());
}

size_t ByteSource::fillMore(size_t count) {
    // fill() never promises more than the own buffer, e.g. fill(MAX_DELIMITED_PIECE) still asks
    // for at most that.
    count = std::min(count, own_.size());
    if (begin_ + count > size_) makeRoom(count);
    while (end_ - begin_ < count && !ended_ && error_ == 0) {
        // Reads are capped so the unread bytes never exceed the own buffer's size, even in a
        // larger block.
        const size_t room = std::min(size_ - end_, own_.size() - (end_ - begin_));
        const ssize_t got = ::read(fd_, buffer_ + end_, room);
        if (got > 0) {
            end_ += size_t(got);
            total_ += uint64_t(got);
            if (progress_) progress_(total_);
        } else if (got == 0) {
            ended_ = true;
        } else if (errno != EINTR) {
            error_ = errno;
        }
    }
    return end_ - begin_;
}

// ---- RecordReader ----

RecordReader::RecordReader(ByteSource& source, const RecordFormat& format, RecordSource from)
    : source_(source), format_(format), from_(from) {}

ReadResult RecordReader::next(const uint8_t*& bytes, uint32_t& count) {
    if (format_.fixed) return nextFixed(bytes, count);
    if (format_.delimiter == Delimiter::Header) return nextHeader(bytes, count);
    // The pipe never carries delimited records.
    if (from_ == RecordSource::Pipe) return ReadResult::Failure;
    return nextDelimited(bytes, count);
}

ReadResult RecordReader::nextDelimited(const uint8_t*& bytes, uint32_t& count) {
    // Fewer than MAX_DELIMITED_PIECE bytes only come at the end or after an error, so passing rest
    // as true always cuts a record.
    const size_t have = source_.fill(MAX_DELIMITED_PIECE);
    if (have == 0) return source_.error() != 0 ? ReadResult::ReadError : ReadResult::End;
    // The fill gave a whole piece, or all that is left.
    bytes = source_.data();
    source_.consume(cutDelimited(bytes, have, true, count));
    return ReadResult::Record;
}

void RecordReader::takeBytes(size_t wanted, const uint8_t*& bytes, uint32_t& got) {
    // A record that fits is read in place; it comes back shorter when the input ends early.
    if (wanted <= source_.capacity()) {
        const size_t have = std::min(source_.fill(wanted), wanted);
        bytes = source_.data();
        got = uint32_t(have);
        source_.consume(have);
        return;
    }
    // A record larger than the buffer: gathered piece by piece as the bytes arrive,
    // so that a hostile length never reserves memory the input does not hold.
    large_.clear();
    while (large_.size() < wanted) {
        const size_t have = std::min(source_.fill(std::min(wanted - large_.size(), source_.capacity())),
                                     wanted - large_.size());
        // The input ended or failed; what was gathered is returned as a short record.
        if (have == 0) break;
        large_.insert(large_.end(), source_.data(), source_.data() + have);
        source_.consume(have);
    }
    bytes = large_.data();
    got = uint32_t(large_.size());
}

ReadResult RecordReader::nextHeader(const uint8_t*& bytes, uint32_t& count) {
    const size_t headerSize = size_t(format_.recordLength);
    if (headerSize < size_t(MIN_HEADER_SIZE) || headerSize > size_t(MAX_HEADER_SIZE)) return ReadResult::Failure;
    const size_t have = source_.fill(headerSize);
    if (have == 0) {
        if (source_.error() == 0) return ReadResult::End;
        // A pipe connection reset at a record's start counts as the writer having finished.
        if (from_ == RecordSource::Pipe && isBrokenConnection(source_.error())) return ReadResult::End;
        return ReadResult::ReadError;
    }
    if (have < headerSize) return ReadResult::ReadError;  // the input ends inside a header
    uint32_t length = 0;
    // Big-endian: a 2-byte header 0x01 0x2C gives 300.
    for (size_t i = 0; i < headerSize; ++i) length = (length << 8) | source_.data()[i];
    source_.consume(headerSize);
    // A zero-length record takes no bytes after its header.
    if (length == 0) {
        bytes = source_.data();
        count = 0;
        return ReadResult::Record;
    }
    takeBytes(length, bytes, count);
    // The pipe's writer sends whole records: one cut short means the transfer broke.
    if (count < length && (source_.error() != 0 || from_ == RecordSource::Pipe)) return ReadResult::ReadError;
    return ReadResult::Record;
}

ReadResult RecordReader::nextFixed(const uint8_t*& bytes, uint32_t& count) {
    if (format_.recordLength <= 0) return ReadResult::Failure;
    const size_t length = size_t(format_.recordLength);
    takeBytes(length, bytes, count);
    // A short last record of a file is kept; no bytes at all means the file ended.
    if (count < length && source_.error() != 0) return ReadResult::ReadError;
    return count == 0 ? ReadResult::End : ReadResult::Record;
}

bool looksBinary(ByteSource& source) {
    // fill may report more than asked when bytes were already buffered; only the probe's bytes are
    // searched.
    const size_t have = std::min(source.fill(BINARY_PROBE_SIZE), BINARY_PROBE_SIZE);
    return std::memchr(source.data(), 0, have) != nullptr;
}

// ---- ByteSink ----

ByteSink::ByteSink(int fd, Kind kind, size_t bufferSize) : fd_(fd), kind_(kind), buffer_(bufferSize) {}

bool ByteSink::writeOut(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        // send with MSG_NOSIGNAL so a closed pipe connection gives EPIPE rather than a signal.
        const ssize_t done = kind_ == Kind::Socket ? ::send(fd_, bytes, count, MSG_NOSIGNAL) : ::write(fd_, bytes, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        if (done == 0) {
            // A write that moves nothing would loop forever; it is reported as EIO.
            error_ = EIO;
            return false;
        }
        bytes += done;
        count -= size_t(done);
        total_ += uint64_t(done);
    }
    if (progress_) progress_(total_);
    return true;
}

bool ByteSink::put(const uint8_t* bytes, size_t count) {
    if (error_ != 0) return false;
    if (count == 0) return true;
    // Buffered bytes are flushed first so the output keeps its order.
    if (used_ + count > buffer_.size()) {
        if (!flush()) return false;
        // Written straight from the caller's bytes, a buffer's size at a time so that
        // progress is told as often as for buffered bytes.
        for (; count >= buffer_.size(); bytes += buffer_.size(), count -= buffer_.size())
            if (!writeOut(bytes, buffer_.size())) return false;
        // With a 1 MiB buffer holding 0.2 MiB, putting 2.5 MiB flushes 0.2, writes two 1 MiB
        // pieces and buffers the last 0.5.
        if (count == 0) return true;
    }
    std::memcpy(buffer_.data() + used_, bytes, count);
    used_ += count;
    return true;
}

bool ByteSink::flush() {
    if (error_ != 0) return false;
    const size_t pending = used_;
    // Cleared before writing, so bytes of a failed write are dropped; error_ makes every later
    // call fail.
    used_ = 0;
    return writeOut(buffer_.data(), pending);
}

// ---- Writing records ----

uint64_t recordByteCount(const RecordFormat& format, RecordLayout layout, uint32_t count) {
    // Fixed-Absolute always writes recordLength bytes (lines cut or padded); Fixed-Arbitrary
    // writes the line as it is.
    if (format.fixed) return format.absolute ? uint64_t(std::max(format.recordLength, 0)) : count;
    // A 4-byte header and a 10-byte line give 14.
    if (format.delimiter == Delimiter::Header) return uint64_t(std::max(format.recordLength, 0)) + count;
    if (layout == RecordLayout::Pipe) return count;
    // A 10-byte line takes 12 bytes with CR-LF, 11 with LF.
    return uint64_t(count) + (format.delimiter == Delimiter::CrLf ? 2 : 1);
}

namespace {

// The LF-only line end is the second byte of this array.
const uint8_t CR_LF[] = {CARRIAGE_RETURN, LINE_FEED};

// The bytes that end a record: a line end in the delimited formats of a file, else none.
std::pair<const uint8_t*, size_t> lineEndOf(const RecordFormat& format, RecordLayout layout) {
    if (!isDelimitedText(format) || layout == RecordLayout::Pipe) return {nullptr, 0};
    return format.delimiter == Delimiter::CrLf ? std::pair{CR_LF, size_t(2)} : std::pair{CR_LF + 1, size_t(1)};
}


}  // namespace

bool writeRecord(ByteSink& sink, const RecordFormat& format, bool ebcdic, RecordLayout layout, const uint8_t* bytes,
                 uint32_t count) {
    if (format.fixed) {
        if (!format.absolute) return sink.put(bytes, count);
        if (format.recordLength <= 0) return false;
        const uint32_t length = uint32_t(format.recordLength);
        // A longer line is cut to the record length.
        if (!sink.put(bytes, std::min(count, length))) return false;
        uint8_t filler[256];
        std::memset(filler, ebcdic ? 0x40 : 0x20, sizeof filler);
        // Length 80 and a 50-byte line leave 30 filler bytes, written in one piece of at most 256.
        for (uint32_t left = count < length ? length - count : 0; left > 0;) {
            const uint32_t piece = std::min<uint32_t>(left, sizeof filler);
            if (!sink.put(filler, piece)) return false;
            left -= piece;
        }
        return true;
    }
    if (format.delimiter == Delimiter::Header) {
        // A length the header cannot hold writes nothing and fails.
        if (!fitsFormat(format, count)) return false;
        uint8_t header[4];
        const size_t size = size_t(format.recordLength);
        for (size_t i = 0; i < size; ++i) header[i] = headerByte(count, size, i);
        // An empty line is just its header.
        return sink.put(header, size) && (count == 0 || sink.put(bytes, count));
    }
    // The pipe carries no delimited records.
    if (layout == RecordLayout::Pipe) return false;
    const auto [lineEnd, lineEndSize] = lineEndOf(format, layout);
    return sink.put(bytes, count) && sink.put(lineEnd, lineEndSize);
}

// ---- RecordWriter ----

RecordWriter::RecordWriter(ByteSink& sink, const RecordFormat& format, bool ebcdic, RecordLayout layout)
    : sink_(sink),
      format_(format),
      ebcdic_(ebcdic),
      layout_(layout),
      headerSize_(isHeaderFormat(format) ? size_t(std::max(format.recordLength, 0)) : 0),
      lineEnd_(lineEndOf(format, layout).first),
      lineEndSize_(lineEndOf(format, layout).second),
      inPlace_(isValidFormat(format) && !(isDelimitedText(format) && layout == RecordLayout::Pipe)) {}

bool RecordWriter::writeOutsideRun(const uint8_t* bytes, uint32_t count, const TextBlock* keptIn) {
    // The pending run goes out first so records stay in line order.
    if (!finish()) return false;
    // A run can start only where the line's bytes lie in the block with room for its header in
    // front; an empty line's pointer says nothing about where it lies.
    if (keptIn != nullptr && count > 0 && keptIn->holds(bytes, 0) && size_t(bytes - keptIn->bytes) >= headerSize_) {
        const uint8_t* start = bytes - headerSize_;
        if (const uint8_t* end = laidOutEnd(*keptIn, start, bytes, count)) {
            run_ = keptIn;
            runStart_ = start;
            runEnd_ = end;
            return true;
        }
    }
    return writeRecord(sink_, format_, ebcdic_, layout_, bytes, count);
}

bool RecordWriter::finish() {
    if (run_ == nullptr) return true;
    // Cleared before the put, so a failed write is not retried by a later finish.
    run_ = nullptr;
    return sink_.put(runStart_, size_t(runEnd_ - runStart_));
}

}  // namespace qv
