// The bounded send queue of qvconn's connection and its sender thread.
#include "conn/connection_sink.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// How often a write that waits for the peer, or a bulk sender that waits for room,
// looks whether it is to give up.
constexpr auto WAIT_SLICE = std::chrono::milliseconds(50);

size_t queuedSize(const Message& message) {
    return MESSAGE_HEADER_SIZE + std::min(size_t(message.header.length), message.payload.size());
}

}  // namespace

ConnectionSink::ConnectionSink(SendLimits limits) : limits_(limits) {}

ConnectionSink::~ConnectionSink() { disconnect(); }

void ConnectionSink::connect(int fd) {
    connect(SinkTransport{[this, fd](const iovec* pieces, int count) { return writeSome(fd, pieces, count); },
                          [fd] { ::shutdown(fd, SHUT_RDWR); }});
}

void ConnectionSink::connect(SinkTransport transport) {
    disconnect();
    std::lock_guard<std::mutex> hold(lock_);
    transport_ = std::move(transport);
    connected_ = true;
    ended_ = false;
    thread_ = std::thread([this] { run(); });
}

bool ConnectionSink::connected() {
    std::lock_guard<std::mutex> hold(lock_);
    return connected_ && !ended_;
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
        const auto mayQueue = [&] {
            return !connected_ || ended_ || stopping_ || queuedBytes_ == 0 ||
                   queuedBytes_ + size <= limits_.queueBytes / 2;
        };
        // A transport whose writes wait for the peer cannot give up by itself: a stalled
        // peer is found here, so this wait ends.
        while (!mayQueue()) {
            changed_.wait_for(hold, WAIT_SLICE);
            if (stalled()) endConnection();
        }
    }
    if (!connected_ || ended_ || stopping_) return;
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
    return changed_.wait_for(hold, bound, [&] { return !connected_ || ended_ || (queue_.empty() && !writing_); }) &&
           !ended_;
}

void ConnectionSink::disconnect() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        queue_.clear();
        if (writing_) endConnection();
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> hold(lock_);
    connected_ = false;
    transport_ = SinkTransport();
    queuedBytes_ = 0;
    stopping_ = false;
    changed_.notify_all();
}

void ConnectionSink::endConnection() {
    if (ended_) return;
    ended_ = true;
    if (transport_.end) transport_.end();
    queue_.clear();
    changed_.notify_all();
}

void ConnectionSink::markProgress() { progressAt_ = Clock::now().time_since_epoch().count(); }

bool ConnectionSink::stalledSinceProgress() const {
    return Clock::now() - Clock::time_point(Clock::duration(progressAt_.load())) >= limits_.stallTimeout;
}

bool ConnectionSink::stalled() const { return writing_ && stalledSinceProgress(); }

// Writes whole messages in queue order; the bytes on the wire are the message layer's.
void ConnectionSink::run() {
    MessageSender sender([this](const iovec* pieces, int count) {
        const long taken = transport_.write(pieces, count);
        if (taken > 0) markProgress();
        return taken;
    });
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [&] { return stopping_ || ended_ || !queue_.empty(); });
        if (stopping_ || ended_) return;
        const Message message = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        markProgress();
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

// One write of a message's pieces on a stream socket, which waits for the peer to take
// bytes until the stall rule gives up; -1 then, when the connection broke, or when the
// sink is being disconnected.
long ConnectionSink::writeSome(int fd, const iovec* pieces, int count) {
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(pieces);
    message.msg_iovlen = size_t(count);
    while (!stopping_) {
        const ssize_t written = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) return long(written);
        if (written < 0 && errno == EINTR) continue;
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return -1;
        if (stalledSinceProgress()) return -1;
        pollfd watched{fd, POLLOUT, 0};
        poll(&watched, 1, int(WAIT_SLICE.count()));
    }
    return -1;
}

}  // namespace qv
