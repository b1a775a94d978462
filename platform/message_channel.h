// The message layer shared by every transport: sending one whole message (16-byte
// header, then payload pieces of at most 4096 bytes, handed to the transport together)
// under one lock per connection, and a reader per connection that receives messages
// with the framing of the named pipe or of TCP/IP through a receive buffer.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <sys/uio.h>
#include <vector>

#include "platform/deadline.h"
#include "platform/event_semaphore.h"
#include "shared/message.h"

namespace qv {

inline constexpr size_t MESSAGE_PIECE = 4096;
// The named pipe has no upper limit of its own; larger announced payloads end the
// connection instead of being allocated.
inline constexpr uint32_t MAX_PIPE_PAYLOAD = 16 * 1024 * 1024;

// Writes the pieces of one message in order, as far as it can: returns the bytes
// written (fewer than all when the transport took only part) or -1 on failure. The
// first piece is the header; each later one a payload piece of at most 4096 bytes, so a
// record-oriented transport can write one record per piece.
using WriteFn = std::function<long(const iovec* pieces, int count)>;

// Sends whole messages on one connection; safe to share between threads.
class MessageSender {
public:
    explicit MessageSender(int fd);         // one sendmsg()/writev() per message (MSG_NOSIGNAL on sockets)
    explicit MessageSender(WriteFn write);  // writes through a function (tests, APPC)

    // Hands the header and the payload pieces to the transport together, completing
    // short writes. The payload sent is the first header.length bytes of `payload`
    // (fewer when it holds fewer), and the header announces exactly that many, so the
    // stream's framing always holds. Returns false when a write failed: the message is
    // abandoned there and the connection stays as it is.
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
    Message,   // `out` holds a message
    Ended,       // the peer closed, a read failed, or the stream broke the framing rules
    PayloadCut,  // the header is in `out`, but the stream ended inside its payload
    TimedOut,    // a bounded receive found no whole message in time; the connection is unusable
};

// Receives the messages of one connection. It owns the bytes it has read ahead beyond
// the message it delivers, so every message of a connection must come through the same
// reader (a hand-off answer and the session after it included). Does not own `fd`.
class MessageReader {
public:
    MessageReader(int fd, Framing framing);

    // Reads the next message: the whole header, then the payload. A payload arrives as
    // `length` bytes plus one spare NUL; a length of 0 gives an empty payload. A peer
    // that closes or a failed read gives Ended, or PayloadCut inside a payload.
    // `timeoutMs` bounds the wait for the whole message (WAIT_FOREVER: no limit; a
    // descriptor that is non-blocking or has a receive time-out is then waited on, so
    // an idle connection never ends by itself).
    // TCP/IP: a length above 32768 is delivered without payload (the header keeps the
    // announced length) and its bytes are skipped.
    // Named pipe: a length above MAX_PIPE_PAYLOAD ends the connection.
    ReceiveStatus receive(Message& out, int timeoutMs = WAIT_FOREVER);

    int fd() const { return fd_; }

private:
    size_t readSome(uint8_t* into, size_t size, const Deadline& deadline);
    bool fill(const Deadline& deadline);
    bool take(uint8_t* into, size_t size, const Deadline& deadline);
    bool skip(size_t size, const Deadline& deadline);

    int fd_;
    Framing framing_;
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;  // first unread byte in buffer_
    size_t end_ = 0;    // one past the last byte read into buffer_
    bool timedOut_ = false;
};

}  // namespace qv
