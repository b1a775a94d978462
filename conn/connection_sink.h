// The connection's sending side: messages go into a queue bounded in bytes and one
// sender thread writes them whole, so no sender ever blocks on a peer that stops
// reading. A peer that takes nothing for the stall time-out, or a queue that overflows,
// ends the connection (a socket is shut down both ways, APPC programs are ended: the
// peer sees its end, the receiving thread ends). No Qt.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <sys/uio.h>
#include <thread>

#include "conn/message_sink.h"
#include "platform/message_channel.h"
#include "shared/message.h"

namespace qv {

// Bytes of messages (headers and payloads) that may wait to be written.
inline constexpr size_t SEND_QUEUE_BYTES = 1024 * 1024;
// A write that makes no progress for this long ends the connection.
inline constexpr auto SEND_STALL_TIMEOUT = std::chrono::milliseconds(5000);
// At the end of a connection, what is queued (its MSG_CLOSE) gets this long to leave.
inline constexpr auto SEND_DRAIN_TIMEOUT = std::chrono::milliseconds(1000);

struct SendLimits {
    size_t queueBytes = SEND_QUEUE_BYTES;
    std::chrono::milliseconds stallTimeout = SEND_STALL_TIMEOUT;
};

// Where a connected sink writes.
struct SinkTransport {
    // Writes the pieces of one message as the message layer hands them over (header,
    // then payload pieces): the bytes taken, or -1. It may wait for the peer.
    WriteFn write;
    // Ends the connection both ways: the peer sees its end, the receiving thread's read
    // ends and a write waiting for the peer returns.
    std::function<void()> end;
};

// Safe from any thread. Before connect() and after disconnect() messages are dropped,
// as a failed write drops them.
class ConnectionSink : public MessageSink {
public:
    explicit ConnectionSink(SendLimits limits = {});
    ~ConnectionSink() override;  // disconnect()
    ConnectionSink(const ConnectionSink&) = delete;
    ConnectionSink& operator=(const ConnectionSink&) = delete;

    // From now on messages go to the stream socket `fd` (its owner keeps it open until
    // disconnect() has returned); starts the sender thread.
    void connect(int fd);
    // The same for any transport.
    void connect(SinkTransport transport);
    // Waits at most `bound` until everything queued is written; false when it was not.
    bool drain(std::chrono::milliseconds bound = SEND_DRAIN_TIMEOUT);
    // Drops what is still queued, ends the sender thread and drops messages again. A
    // write in progress is given up, which ends the connection.
    void disconnect();
    bool connected();
    // True once the connection was ended: a stalled peer, an overflowing queue, or a
    // write given up by disconnect().
    bool ended();

    // Never waits: a message that does not fit the queue ends the connection.
    void send(const Message& message) override;
    // For streams of records (an editor's save): waits while the queue is more than half
    // full, as long as the peer keeps taking bytes, so the other half stays free for the
    // window thread's events.
    void sendBulk(const Message& message) override;

private:
    void enqueue(const Message& message, bool bulk);
    void run();
    long writeSome(int fd, const iovec* pieces, int count);
    void markProgress();
    // The stall rule: no byte taken for the stall time-out while writing.
    bool stalledSinceProgress() const;
    bool stalled() const;  // with lock_ held
    void endConnection();  // with lock_ held

    const SendLimits limits_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Message> queue_;
    size_t queuedBytes_ = 0;
    bool writing_ = false;
    std::atomic<bool> stopping_{false};  // read by a write in progress without the lock
    std::atomic<std::chrono::steady_clock::rep> progressAt_{0};  // when the write in progress last took bytes
    bool ended_ = false;
    bool connected_ = false;
    SinkTransport transport_;  // set while connected; used by the sender thread
    std::thread thread_;
};

}  // namespace qv
