// Whole-message sending under a per-connection lock, and message receiving with the
// framing rules of the named pipe and of TCP/IP.
#include "message_channel.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/message_codes.h"

namespace qv {

namespace {

// Waits until `fd` is ready for `events`; used when a descriptor reports EAGAIN.
bool waitUntilReady(int fd, short events) {
    pollfd watched{fd, events, 0};
    for (;;) {
        const int ready = poll(&watched, 1, -1);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool isSocket(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

WriteFn descriptorWriter(int fd) {
    const bool socket = isSocket(fd);
    return [fd, socket](const uint8_t* data, size_t size) -> long {
        for (;;) {
            // MSG_NOSIGNAL: a peer that went away is a failed write, not SIGPIPE.
            const ssize_t written = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
            if (written >= 0) return long(written);
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(fd, POLLOUT)) continue;
            return -1;
        }
    };
}

bool writeAll(const WriteFn& write, const uint8_t* data, size_t size) {
    while (size > 0) {
        const long written = write(data, size);
        if (written <= 0) return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Reads exactly `size` bytes in reads of at most MESSAGE_PIECE; false on end or error.
bool readAll(int fd, uint8_t* into, size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(fd, into, std::min(size, MESSAGE_PIECE));
        if (got > 0) {
            into += got;
            size -= size_t(got);
            continue;
        }
        if (got == 0) return false;
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitUntilReady(fd, POLLIN)) continue;
        return false;
    }
    return true;
}

bool skipBytes(int fd, size_t size) {
    uint8_t discard[MESSAGE_PIECE];
    while (size > 0) {
        const size_t piece = std::min(size, sizeof discard);
        if (!readAll(fd, discard, piece)) return false;
        size -= piece;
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
    const HeaderBytes headerBytes = encodeHeader(header);

    std::lock_guard guard(lock_);
    if (!writeAll(write_, headerBytes.data(), headerBytes.size())) return Outcome::HeaderFailed;
    for (size_t done = 0; done < payloadSize;) {
        const size_t piece = std::min(payloadSize - done, MESSAGE_PIECE);
        if (!writeAll(write_, message.payload.data() + done, piece)) return Outcome::PayloadFailed;
        done += piece;
    }
    return Outcome::Sent;
}

ReceiveStatus receiveMessage(int fd, Framing framing, Message& out) {
    HeaderBytes headerBytes{};
    if (!readAll(fd, headerBytes.data(), headerBytes.size())) return ReceiveStatus::Ended;
    out.header = decodeHeader(headerBytes.data());
    out.payload.clear();
    const uint32_t length = out.header.length;
    if (length == 0) return ReceiveStatus::Message;

    if (framing == Framing::TcpIp && length > MAX_SOCKET_PAYLOAD) {
        // Executed as if it had no payload; its bytes must still leave the stream. A
        // stream that breaks while they are skipped ends at the next read.
        skipBytes(fd, length);
        return ReceiveStatus::Message;
    }
    if (framing == Framing::NamedPipe && length > MAX_PIPE_PAYLOAD) return ReceiveStatus::Ended;

    out.payload.assign(size_t(length) + 1, 0);
    if (!readAll(fd, out.payload.data(), length)) {
        out.payload.clear();
        return ReceiveStatus::Ended;
    }
    return ReceiveStatus::Message;
}

}  // namespace qv
