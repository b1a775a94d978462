// Whole-message sending under a per-connection lock (one gathered write per message),
// and message receiving through a per-connection buffer with the framing rules of the
// named pipe and of TCP/IP.
#include "message_channel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/message_codes.h"

namespace qv {

namespace {

// Pieces handed to the transport in one write: 64 payload pieces make 256 KiB.
constexpr int PIECES_PER_WRITE = 65;
// What one read may take ahead: several small messages, or a 32768-byte payload with
// its header.
constexpr size_t RECEIVE_BUFFER = 64 * 1024;

// Waits until `fd` is ready for `events` or the deadline passes; false on error or
// time-out.
bool waitUntilReady(int fd, short events, const Deadline& deadline) {
    pollfd watched{fd, events, 0};
    for (;;) {
        const int ready = poll(&watched, 1, deadline.pollTimeout());
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool isSocket(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

WriteFn descriptorWriter(int fd) {
    const bool socket = isSocket(fd);
    return [fd, socket](const iovec* pieces, int count) -> long {
        for (;;) {
            ssize_t written;
            if (count == 1) {
                // One piece (a message without payload) needs no gathering.
                written = socket ? ::send(fd, pieces->iov_base, pieces->iov_len, MSG_NOSIGNAL)
                                 : ::write(fd, pieces->iov_base, pieces->iov_len);
            } else if (socket) {
                msghdr gathered{};
                gathered.msg_iov = const_cast<iovec*>(pieces);
                gathered.msg_iovlen = size_t(count);
                // MSG_NOSIGNAL: a peer that went away is a failed write, not SIGPIPE.
                written = ::sendmsg(fd, &gathered, MSG_NOSIGNAL);
            } else {
                written = ::writev(fd, pieces, count);
            }
            if (written >= 0) return long(written);
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(fd, POLLOUT, Deadline::after(WAIT_FOREVER))) continue;
            return -1;
        }
    };
}

// Writes all of `pieces` (which it advances over what was written); adds the bytes
// written to `written`.
bool writeAllPieces(const WriteFn& write, iovec* pieces, int count, size_t& written) {
    while (count > 0) {
        const long taken = write(pieces, count);
        if (taken <= 0) return false;
        written += size_t(taken);
        size_t left = size_t(taken);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<uint8_t*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return true;
}

}  // namespace

MessageSender::MessageSender(int fd) : write_(descriptorWriter(fd)) {}

MessageSender::MessageSender(WriteFn write) : write_(std::move(write)) {}

bool MessageSender::send(const Message& message) { return sendTelling(message) == Outcome::Sent; }

MessageSender::Outcome MessageSender::sendTelling(const Message& message) {
    MessageHeader header = message.header;
    const size_t payloadSize = std::min(size_t(header.length), message.payload.size());
    header.length = uint32_t(payloadSize);
    HeaderBytes headerBytes = encodeHeader(header);
    uint8_t* payload = const_cast<uint8_t*>(message.payload.data());

    std::lock_guard guard(lock_);
    iovec pieces[PIECES_PER_WRITE];
    pieces[0] = {headerBytes.data(), headerBytes.size()};
    int count = 1;
    size_t queued = 0;   // payload bytes placed in pieces so far
    size_t written = 0;  // bytes on the wire so far, header included
    for (;;) {
        for (; count < PIECES_PER_WRITE && queued < payloadSize; ++count) {
            const size_t piece = std::min(payloadSize - queued, MESSAGE_PIECE);
            pieces[count] = {payload + queued, piece};
            queued += piece;
        }
        if (!writeAllPieces(write_, pieces, count, written)) {
            return written < headerBytes.size() ? Outcome::HeaderFailed : Outcome::PayloadFailed;
        }
        if (queued == payloadSize) return Outcome::Sent;
        count = 0;
    }
}

MessageReader::MessageReader(int fd, Framing framing) : fd_(fd), framing_(framing), buffer_(RECEIVE_BUFFER) {}

// Reads what the descriptor has into `into` (at most `size` bytes, at least one),
// waiting within the deadline; 0 at the end of the stream, on a failure or a time-out.
size_t MessageReader::readSome(uint8_t* into, size_t size, const Deadline& deadline) {
    for (;;) {
        // A bounded receive never blocks in read(): it waits for data first.
        if (deadline.pollTimeout() >= 0 && !waitUntilReady(fd_, POLLIN, deadline)) {
            timedOut_ = deadline.passed();
            return 0;
        }
        const ssize_t got = ::read(fd_, into, size);
        if (got > 0) return size_t(got);
        if (got == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
        // A non-blocking descriptor or a receive time-out: wait within the deadline.
        if (!waitUntilReady(fd_, POLLIN, deadline)) {
            timedOut_ = deadline.passed();
            return 0;
        }
    }
}

// Refills the buffer, which the caller has emptied, with what the descriptor has.
bool MessageReader::fill(const Deadline& deadline) {
    start_ = 0;
    end_ = readSome(buffer_.data(), buffer_.size(), deadline);
    return end_ > 0;
}

// Copies exactly `size` bytes into `into`: first what the buffer holds, then reads. A
// large remainder is read straight into `into`, as much as each read finds.
bool MessageReader::take(uint8_t* into, size_t size, const Deadline& deadline) {
    for (;;) {
        const size_t ready = std::min(size, end_ - start_);
        std::memcpy(into, buffer_.data() + start_, ready);
        start_ += ready;
        into += ready;
        size -= ready;
        if (size == 0) return true;
        if (size < buffer_.size()) {
            if (!fill(deadline)) return false;
            continue;
        }
        const size_t got = readSome(into, size, deadline);
        if (got == 0) return false;
        into += got;
        size -= got;
        if (size == 0) return true;
    }
}

bool MessageReader::skip(size_t size, const Deadline& deadline) {
    for (;;) {
        const size_t ready = std::min(size, end_ - start_);
        start_ += ready;
        size -= ready;
        if (size == 0) return true;
        if (!fill(deadline)) return false;
    }
}

ReceiveStatus MessageReader::receive(Message& out, int timeoutMs) {
    const Deadline deadline = Deadline::after(timeoutMs);
    timedOut_ = false;
    auto failed = [this] { return timedOut_ ? ReceiveStatus::TimedOut : ReceiveStatus::Ended; };

    HeaderBytes headerBytes{};
    if (!take(headerBytes.data(), headerBytes.size(), deadline)) return failed();
    out.header = decodeHeader(headerBytes.data());
    out.payload.clear();
    const uint32_t length = out.header.length;
    if (length == 0) return ReceiveStatus::Message;

    if (framing_ == Framing::TcpIp && length > MAX_SOCKET_PAYLOAD) {
        // Executed as if it had no payload; its bytes must still leave the stream. A
        // stream that breaks while they are skipped ends at the next read.
        if (!skip(length, deadline) && timedOut_) return ReceiveStatus::TimedOut;
        return ReceiveStatus::Message;
    }
    if (framing_ == Framing::NamedPipe && length > MAX_PIPE_PAYLOAD) return ReceiveStatus::Ended;

    if (end_ - start_ >= length) {
        // The whole payload was read ahead with its header: one copy, no zero-filling.
        out.payload.assign(buffer_.data() + start_, buffer_.data() + start_ + length);
        out.payload.push_back(0);
        start_ += length;
        return ReceiveStatus::Message;
    }
    out.payload.assign(size_t(length) + 1, 0);
    if (!take(out.payload.data(), length, deadline)) {
        out.payload.clear();
        return timedOut_ ? ReceiveStatus::TimedOut : ReceiveStatus::PayloadCut;
    }
    return ReceiveStatus::Message;
}

}  // namespace qv
