// Record readers and writers for files and the editor pipe; see record_io.h.
#include "editor/record_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr uint8_t LINE_FEED = 0x0A;
constexpr uint8_t CARRIAGE_RETURN = 0x0D;
constexpr uint8_t END_OF_FILE_MARK = 0x1A;

bool isBrokenConnection(int error) { return error == ECONNRESET || error == EPIPE; }

}  // namespace

// ---- ByteSource ----

ByteSource::ByteSource(int fd, size_t bufferSize) : fd_(fd), buffer_(std::max<size_t>(bufferSize, 65536)) {}

size_t ByteSource::fill(size_t count) {
    count = std::min(count, buffer_.size());
    if (begin_ + count > buffer_.size()) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ - begin_ < count && !ended_ && error_ == 0) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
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
    if (from_ == RecordSource::Pipe) return ReadResult::Failure;
    return nextDelimited(bytes, count);
}

ReadResult RecordReader::nextDelimited(const uint8_t*& bytes, uint32_t& count) {
    const size_t have = source_.fill(MAX_DELIMITED_PIECE);
    if (have == 0) return source_.error() != 0 ? ReadResult::ReadError : ReadResult::End;
    const uint8_t* piece = source_.data();
    const size_t limit = std::min<size_t>(have, MAX_DELIMITED_PIECE);
    const auto* lineFeed = static_cast<const uint8_t*>(std::memchr(piece, LINE_FEED, limit));
    const size_t pieceLength = lineFeed != nullptr ? size_t(lineFeed - piece) + 1 : limit;
    size_t n = pieceLength;
    if (n > 0 && piece[n - 1] == LINE_FEED) --n;
    if (format_.delimiter == Delimiter::CrLf && n > 0 && piece[n - 1] == CARRIAGE_RETURN) --n;
    if (n > 0 && piece[n - 1] == END_OF_FILE_MARK) --n;
    if (const void* nul = std::memchr(piece, 0, n)) n = size_t(static_cast<const uint8_t*>(nul) - piece);
    source_.consume(pieceLength);
    bytes = piece;
    count = uint32_t(n);
    return ReadResult::Record;
}

void RecordReader::takeBytes(size_t wanted, const uint8_t*& bytes, uint32_t& got) {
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
        if (from_ == RecordSource::Pipe && isBrokenConnection(source_.error())) return ReadResult::End;
        return ReadResult::ReadError;
    }
    if (have < headerSize) return ReadResult::ReadError;  // the input ends inside a header
    uint32_t length = 0;
    for (size_t i = 0; i < headerSize; ++i) length = (length << 8) | source_.data()[i];
    source_.consume(headerSize);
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
    if (count < length && source_.error() != 0) return ReadResult::ReadError;
    return count == 0 ? ReadResult::End : ReadResult::Record;
}

bool looksBinary(ByteSource& source) {
    const size_t have = std::min(source.fill(BINARY_PROBE_SIZE), BINARY_PROBE_SIZE);
    return std::memchr(source.data(), 0, have) != nullptr;
}

// ---- ByteSink ----

ByteSink::ByteSink(int fd, Kind kind, size_t bufferSize) : fd_(fd), kind_(kind), buffer_(bufferSize) {}

bool ByteSink::writeOut(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t done = kind_ == Kind::Socket ? ::send(fd_, bytes, count, MSG_NOSIGNAL) : ::write(fd_, bytes, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        if (done == 0) {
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
    if (used_ + count > buffer_.size()) {
        if (!flush()) return false;
        if (count >= buffer_.size()) return writeOut(bytes, count);
    }
    std::memcpy(buffer_.data() + used_, bytes, count);
    used_ += count;
    return true;
}

bool ByteSink::flush() {
    if (error_ != 0) return false;
    const size_t pending = used_;
    used_ = 0;
    return writeOut(buffer_.data(), pending);
}

// ---- Writing records ----

uint64_t recordByteCount(const RecordFormat& format, RecordLayout layout, uint32_t count) {
    if (format.fixed) return format.absolute ? uint64_t(std::max(format.recordLength, 0)) : count;
    if (format.delimiter == Delimiter::Header) return uint64_t(std::max(format.recordLength, 0)) + count;
    if (layout == RecordLayout::Pipe) return count;
    return uint64_t(count) + (format.delimiter == Delimiter::CrLf ? 2 : 1);
}

bool fitsFormat(const RecordFormat& format, uint32_t count) {
    if (!isHeaderFormat(format)) return true;
    if (format.recordLength < MIN_HEADER_SIZE || format.recordLength > MAX_HEADER_SIZE) return false;
    return format.recordLength == 4 || count < (uint32_t(1) << (8 * format.recordLength));
}

bool writeRecord(ByteSink& sink, const RecordFormat& format, bool ebcdic, RecordLayout layout, const uint8_t* bytes,
                 uint32_t count) {
    if (format.fixed) {
        if (!format.absolute) return sink.put(bytes, count);
        if (format.recordLength <= 0) return false;
        const uint32_t length = uint32_t(format.recordLength);
        if (!sink.put(bytes, std::min(count, length))) return false;
        uint8_t filler[256];
        std::memset(filler, ebcdic ? 0x40 : 0x20, sizeof filler);
        for (uint32_t left = count < length ? length - count : 0; left > 0;) {
            const uint32_t piece = std::min<uint32_t>(left, sizeof filler);
            if (!sink.put(filler, piece)) return false;
            left -= piece;
        }
        return true;
    }
    if (format.delimiter == Delimiter::Header) {
        if (!fitsFormat(format, count)) return false;
        uint8_t header[4];
        const int size = format.recordLength;
        for (int i = 0; i < size; ++i) header[i] = uint8_t(count >> (8 * (size - 1 - i)));
        return sink.put(header, size_t(size)) && (count == 0 || sink.put(bytes, count));
    }
    if (layout == RecordLayout::Pipe) return false;
    static const uint8_t crLf[] = {CARRIAGE_RETURN, LINE_FEED};
    const bool lineEnd = format.delimiter == Delimiter::CrLf ? sink.put(bytes, count) && sink.put(crLf, 2)
                                                             : sink.put(bytes, count) && sink.put(crLf + 1, 1);
    return lineEnd;
}

}  // namespace qv
