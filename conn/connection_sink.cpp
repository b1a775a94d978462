// The bounded send queue of qvconn's connection and its sender thread.
#include "conn/connection_sink.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include "platform/message_channel.h"

namespace qv {
namespace {

// How often a write that waits for the peer looks whether it is to give up.
constexpr int WRITE_WAIT_SLICE_MS = 50;

size_t queuedSize(const Message& message) {
    return MESSAGE_HEADER_SIZE + std::min(size_t(message.header.length), message.payload.size());
}

}  // namespace

ConnectionSink::ConnectionSink(SendLimits limits) : limits_(limits) {}

ConnectionSink::~ConnectionSink() { disconnect(); }

void ConnectionSink::connect(int fd) {
    disconnect();
    std::lock_guard<std::mutex> hold(lock_);
    fd_ = fd;
    ended_ = false;
    thread_ = std::thread([this] { run(); });
}

bool ConnectionSink::connected() {
    std::lock_guard<std::mutex> hold(lock_);
    return fd_ >= 0 && !ended_;
}

bool ConnectionSink::ended() {
    std::lock_guard<std::mutex> hold(lock_);
    return ended_;
}

void ConnectionSink::send(const Message& message) { enqueue(message, false); }

void ConnectionSink::sendBulk(const Message& message) { enqueue(message, true); }

void ConnectionSink::enqueue(const Message& message, bool bulk) {
    const size_t size = queuedSize(message);
    std::unique_lock<std::mutex> hold(lock_);
    if (bulk) {
        // The sender thread ends the connection when the peer stalls, so this wait ends.
        changed_.wait(hold, [&] {
            return fd_ < 0 || ended_ || stopping_ || queuedBytes_ == 0 || queuedBytes_ + size <= limits_.queueBytes / 2;
        });
    }
    if (fd_ < 0 || ended_ || stopping_) return;
    if (queuedBytes_ > 0 && queuedBytes_ + size > limits_.queueBytes) {
        endConnection();
        return;
    }
    queue_.push_back(message);
    queuedBytes_ += size;
    changed_.notify_all();
}

bool ConnectionSink::drain(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, bound, [&] { return fd_ < 0 || ended_ || (queue_.empty() && !writing_); }) &&
           !ended_;
}

void ConnectionSink::disconnect() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        queue_.clear();
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> hold(lock_);
    fd_ = -1;
    queuedBytes_ = 0;
    stopping_ = false;
    changed_.notify_all();
}

void ConnectionSink::endConnection() {
    if (ended_) return;
    ended_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    queue_.clear();
    changed_.notify_all();
}

// Writes whole messages in queue order; the bytes on the wire are the message layer's.
void ConnectionSink::run() {
    MessageSender sender([this](const iovec* pieces, int count) { return writeSome(pieces, count); });
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return stopping_ || ended_ || !queue_.empty(); });
        if (stopping_ || ended_) return;
        const Message message = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        hold.unlock();
        const bool sent = sender.send(message);
        hold.lock();
        writing_ = false;
        queuedBytes_ -= std::min(queuedBytes_, queuedSize(message));
        // A message cut off breaks the stream's framing: the connection cannot go on.
        if (!sent && !stopping_) endConnection();
        changed_.notify_all();
    }
}

// One write of a message's pieces that waits at most the stall time-out for the peer
// to take bytes; -1 when it did not, when the connection broke, or when the sink is
// being disconnected.
long ConnectionSink::writeSome(const iovec* pieces, int count) {
    const auto deadline = std::chrono::steady_clock::now() + limits_.stallTimeout;
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(pieces);
    message.msg_iovlen = size_t(count);
    while (!stopping_) {
        const ssize_t written = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) return long(written);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return -1;
        pollfd watched{fd_, POLLOUT, 0};
        poll(&watched, 1, int(std::min<long long>(left.count(), WRITE_WAIT_SLICE_MS)));
    }
    return -1;
}

}  // namespace qv
