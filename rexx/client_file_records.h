// How a client file is cut into the records that an editing session carries: the file
// kind (text lines or 80-byte blocks, told from the file's first bytes) and a reader
// that yields one record at a time from an open descriptor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::rexx {

// Record length on the wire: 0 for text lines, 80 for binary blocks.
inline constexpr uint16_t TEXT_RECORDS = 0;
inline constexpr uint16_t BINARY_RECORD_LENGTH = 80;

// The file's record length: binary when a zero byte occurs in its first 2048 bytes,
// else (also when empty or unreadable) text. Leaves the file position at the start.
uint16_t classifyClientFile(int fd);

// Reads records from the current position of `fd`: text lines without their line end
// (at most 32768 bytes at a time, so a longer line gives several records) or binary
// blocks of 80 bytes (the last one may be shorter).
class RecordReader {
public:
    RecordReader(int fd, uint16_t recordLength);
    // The next record; false at the end of the file or when a read failed.
    bool next(std::string& record);
    // True when the file's first line end was a line feed without a carriage return
    // before it (known once that line end has been read).
    bool firstLineEndBare() const { return firstLineEnd_ == LineEnd::Bare; }

private:
    enum class LineEnd { NotSeen, Bare, WithReturn };
    // Makes at least one unread byte available; false at the end or on a read failure.
    bool fill();

    int fd_;
    uint16_t recordLength_;
    std::string buffer_;
    size_t start_ = 0;  // first unread byte in buffer_
    bool ended_ = false;
    char lastByte_ = 0;  // the last byte taken, across records
    LineEnd firstLineEnd_ = LineEnd::NotSeen;
};

}  // namespace qv::rexx
