// The message layer shared by every transport: sending one whole message (16-byte
// header, then payload writes of at most 4096 bytes) under one lock per connection, and
// receiving messages with the framing of the named pipe or of TCP/IP.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>

#include "shared/message.h"

namespace qv {

inline constexpr size_t MESSAGE_PIECE = 4096;
// The named pipe has no upper limit of its own; larger announced payloads end the
// connection instead of being allocated.
inline constexpr uint32_t MAX_PIPE_PAYLOAD = 16 * 1024 * 1024;

// Writes a byte range; returns bytes written (may be fewer) or -1 on failure.
using WriteFn = std::function<long(const uint8_t*, size_t)>;

// Sends whole messages on one connection; safe to share between threads.
class MessageSender {
public:
    explicit MessageSender(int fd);         // writes to a descriptor (MSG_NOSIGNAL on sockets)
    explicit MessageSender(WriteFn write);  // writes through a function (tests, APPC)

    // Writes the header as one 16-byte unit then the payload in pieces of at most
    // 4096 bytes, completing short writes. The payload sent is the first
    // header.length bytes of `payload` (fewer when it holds fewer), and the header
    // announces exactly that many, so the stream's framing always holds. Returns false
    // when a write failed: the message is abandoned there and the connection stays as
    // it is.
    bool send(const Message& message);
    // The same, telling where a failed message stopped.
    enum class Outcome { Sent, HeaderFailed, PayloadFailed };
    Outcome sendTelling(const Message& message);

private:
    std::mutex lock_;
    WriteFn write_;
};

enum class Framing { NamedPipe, TcpIp };

enum class ReceiveStatus {
    Message,  // `out` holds a message
    Ended,    // the peer closed, a read failed, or the stream broke the framing rules
};

// Reads the next message from `fd`: the whole header, then the payload in reads of at
// most 4096 bytes. A payload arrives as `length` bytes plus one spare NUL; a length of
// 0 gives an empty payload. A peer that closes (also in the middle of a message) or a
// failed read gives Ended. A descriptor that is non-blocking or has a receive time-out
// is waited on, so an idle connection never ends by itself.
// TCP/IP: a length above 32768 is delivered without payload (the header keeps the
// announced length) and its bytes are skipped.
// Named pipe: a length above MAX_PIPE_PAYLOAD ends the connection.
ReceiveStatus receiveMessage(int fd, Framing framing, Message& out);

}  // namespace qv
