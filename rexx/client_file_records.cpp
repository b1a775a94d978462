// Client file kinds and record reading; see client_file_records.h.
#include "rexx/client_file_records.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qv::rexx {
namespace {

constexpr size_t CLASSIFY_BYTES = 2048;
// A line longer than this is split into pieces: a 70000-byte line gives records of 32768, 32768
// and 4464 bytes, and only the last piece holds the line end.
constexpr size_t MAX_TEXT_PIECE = 32768;
constexpr size_t READ_CHUNK = 65536;
constexpr char END_OF_FILE_MARK = 0x1A;

// Removes a trailing line feed, then a trailing carriage return, then a trailing
// end-of-file mark, each at most once.
void stripLineEnd(std::string& line) {
    // The order matters: "abc\r\n" loses the LF and then the CR and becomes "abc".
    for (char end : {'\n', '\r', END_OF_FILE_MARK}) {
        if (!line.empty() && line.back() == end) line.pop_back();
    }
}

}  // namespace

uint16_t classifyClientFile(int fd) {
    char head[CLASSIFY_BYTES];
    size_t got = 0;
    while (got < sizeof head) {
        // pread reads at explicit offsets, so the descriptor's position stays at the start; the
        // loop also gathers short reads.
        const ssize_t n = ::pread(fd, head + got, sizeof head - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    // An empty file gives got 0, which finds no zero byte and so is text.
    return std::memchr(head, 0, got) != nullptr ? BINARY_RECORD_LENGTH : TEXT_RECORDS;
}

RecordReader::RecordReader(int fd, uint16_t recordLength) : fd_(fd), recordLength_(recordLength) {}

bool RecordReader::fill() {
    if (start_ < buffer_.size()) return true;
    if (ended_) return false;
    buffer_.resize(READ_CHUNK);
    start_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        // After end of file or a read failure the buffer is empty and ended_ is set, so later
        // calls return false without reading again.
        buffer_.resize(n > 0 ? size_t(n) : 0);
        if (n <= 0) ended_ = true;
        return n > 0;
    }
}

bool RecordReader::next(std::string& record) {
    const bool text = recordLength_ == TEXT_RECORDS;
    const size_t limit = text ? MAX_TEXT_PIECE : recordLength_;
    record.clear();
    // Binary records keep filling across chunk boundaries until they hold 80 bytes.
    while (record.size() < limit && fill()) {
        const char* begin = buffer_.data() + start_;
        size_t take = std::min(buffer_.size() - start_, limit - record.size());
        const void* lineFeed = text ? std::memchr(begin, '\n', take) : nullptr;
        if (lineFeed != nullptr) take = size_t(static_cast<const char*>(lineFeed) - begin) + 1;
        record.append(begin, take);
        start_ += take;
        if (lineFeed != nullptr) break;
    }
    if (record.empty()) return false;
    if (text && record.back() == '\n' && firstLineEnd_ == LineEnd::NotSeen) {
        // A record that is only "\n" follows a split piece, whose last byte lastByte_ keeps.
        const char before = record.size() >= 2 ? record[record.size() - 2] : lastByte_;
        firstLineEnd_ = before == '\r' ? LineEnd::WithReturn : LineEnd::Bare;
    }
    // Taken before stripping, so it is the real last byte.
    lastByte_ = record.back();
    if (text) stripLineEnd(record);
    return true;
}

}  // namespace qv::rexx
