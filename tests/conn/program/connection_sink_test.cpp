// The bounded send queue of qvconn's connection: the bytes leave exactly as the message
// layer lays them out, whole and in order from any number of threads; a peer that stops
// reading never holds a sender, and ends the connection (its overflowing queue or its
// stall time-out), which the peer sees as end of file; the drain at the end is bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "conn/connection_sink.h"
#include "platform/message_channel.h"
#include "platform/unique_fd.h"
#include "shared/message_codes.h"
#include "test_waits.h"
#include "../wire_capture.h"

namespace qvtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct SocketPair {
    qv::UniqueFd ours;
    qv::UniqueFd peer;
};

SocketPair socketPair() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {qv::UniqueFd(fds[0]), qv::UniqueFd(fds[1])};
}

// Reads everything until end of file or `timeoutMs` of silence; false on silence.
bool readToEnd(int fd, Bytes& into, int timeoutMs = 5000) {
    uint8_t buffer[65536];
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, timeoutMs) <= 0) return false;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) return false;
        into.insert(into.end(), buffer, buffer + got);
    }
}

qv::Message bigEvent(uint16_t id, size_t size) { return qv::makeTextMessage(qv::MSG_EVENT, std::string(size, 'x'), id); }

TEST(ConnectionSink, BytesLeaveAsTheMessageLayerLaysThemOutWholeAndInOrderPerThread) {
    SocketPair pair = socketPair();
    qv::ConnectionSink sink;
    sink.connect(pair.ours.get());
    constexpr int THREADS = 3;
    constexpr int PER_THREAD = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < THREADS; ++t) {
        senders.emplace_back([&sink, t] {
            for (int n = 0; n < PER_THREAD; ++n) {
                // Sizes across the 4096-byte pieces, and an empty payload.
                const size_t size = size_t((n * 977) % 9000);
                qv::Message message = size == 0 ? qv::makeEmptyMessage(qv::MSG_CLOSE, uint16_t(t), uint32_t(n))
                                                 : qv::makeTextMessage(qv::MSG_EVENT, std::string(size, char('a' + t)),
                                                                       uint16_t(t), uint32_t(n));
                if (n % 2) {
                    sink.send(message);
                } else {
                    sink.sendBulk(message);
                }
            }
        });
    }
    int next[THREADS] = {};
    qv::MessageReader reader(pair.peer.get(), qv::Framing::NamedPipe);
    for (int received = 0; received < THREADS * PER_THREAD; ++received) {
        qv::Message message;
        ASSERT_EQ(reader.receive(message, 5000), qv::ReceiveStatus::Message) << "message " << received << " never came";
        const int t = message.header.param16;
        ASSERT_LT(t, THREADS);
        const int n = int(message.header.param32);
        EXPECT_EQ(n, next[t]++) << "thread " << t << " out of order";
        const size_t size = size_t((n * 977) % 9000);
        const qv::Message expected = size == 0 ? qv::makeEmptyMessage(qv::MSG_CLOSE, uint16_t(t), uint32_t(n))
                                               : qv::makeTextMessage(qv::MSG_EVENT, std::string(size, char('a' + t)),
                                                                     uint16_t(t), uint32_t(n));
        Bytes got = wireBytes(message);
        if (message.header.length > 0) got.pop_back();  // the receiver's spare NUL
        ASSERT_EQ(got, wireBytes(expected)) << t << "/" << n;
    }
    for (std::thread& sender : senders) sender.join();
    EXPECT_TRUE(sink.drain(1000ms));
    EXPECT_FALSE(sink.ended());
}

// Overflow and stall, as rows: a peer that never reads. Sending never waits; the
// connection ends and the peer, reading at last, finds whole messages and then its end.
TEST(ConnectionSink, APeerThatNeverReadsEndsTheConnectionWithoutHoldingTheSender) {
    const struct {
        const char* why;
        qv::SendLimits limits;
        size_t messages;  // of 8000 bytes each
    } cases[] = {
        {"queue overflows", {256 * 1024, std::chrono::milliseconds(60000)}, 400},
        {"stall time-out", {64 * 1024 * 1024, std::chrono::milliseconds(300)}, 100},
    };
    for (const auto& c : cases) {
        SocketPair pair = socketPair();
        qv::ConnectionSink sink(c.limits);
        sink.connect(pair.ours.get());
        const auto started = Clock::now();
        for (size_t n = 0; n < c.messages; ++n) sink.send(bigEvent(uint16_t(n), 8000));
        EXPECT_LT(Clock::now() - started, 1s) << c.why << ": a sender waited for the peer";
        EXPECT_TRUE(eventually([&] { return sink.ended(); }, 5000)) << c.why;
        EXPECT_FALSE(sink.connected()) << c.why;
        sink.send(bigEvent(1, 10));  // dropped at once

        Bytes stream;
        EXPECT_TRUE(readToEnd(pair.peer.get(), stream)) << c.why << ": the peer never saw the end";
        EXPECT_LT(stream.size(), c.messages * 8017) << c.why;
        size_t at = 0;
        while (stream.size() - at >= 16) {
            const qv::Message message = receivedMessage(Bytes(stream.begin() + long(at), stream.end()));
            if (stream.size() - at < 16 + message.header.length) break;  // cut by the end
            EXPECT_EQ(message.header.code, qv::MSG_EVENT) << c.why;
            at += 16 + message.header.length;
        }
        sink.disconnect();
    }
}

// A peer that reads slowly but steadily takes a whole stream of records: bulk senders
// wait for room instead of ending the connection.
TEST(ConnectionSink, BulkSendersWaitForASlowPeerThatKeepsReading) {
    SocketPair pair = socketPair();
    qv::ConnectionSink sink({64 * 1024, std::chrono::milliseconds(2000)});
    sink.connect(pair.ours.get());
    constexpr size_t RECORDS = 300;
    std::thread reader([&] {
        qv::MessageReader messages(pair.peer.get(), qv::Framing::NamedPipe);
        for (size_t n = 0; n < RECORDS; ++n) {
            qv::Message message;
            if (messages.receive(message, 5000) != qv::ReceiveStatus::Message) return;
            EXPECT_EQ(message.header.param32, n);
            if (n % 50 == 0) std::this_thread::sleep_for(20ms);
        }
    });
    for (size_t n = 0; n < RECORDS; ++n) {
        sink.sendBulk(qv::makeBytesMessage(qv::MSG_SAVE_DATA, std::vector<uint8_t>(4000, uint8_t(n)), 0, uint32_t(n)));
    }
    EXPECT_TRUE(sink.drain(5000ms));
    reader.join();
    EXPECT_FALSE(sink.ended());
}

// A transport whose writes wait for the peer, as APPC's SEND_DATA does, and return only
// once the connection is ended.
struct WaitingTransport {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
    int ends = 0;

    qv::SinkTransport transport() {
        return {[this](const iovec*, int) -> long {
                    std::unique_lock<std::mutex> hold(lock);
                    changed.wait_for(hold, 10s, [&] { return ended; });
                    return -1;
                },
                [this] {
                    std::lock_guard<std::mutex> hold(lock);
                    ended = true;
                    ++ends;
                    changed.notify_all();
                }};
    }
};

// Such a transport cannot give up by itself: a bulk sender waiting for room finds the
// stall and ends the connection, and disconnecting ends a write in progress.
TEST(ConnectionSink, ATransportWhoseWritesWaitForThePeerIsEndedByTheStallRuleAndByDisconnect) {
    {
        WaitingTransport peer;
        qv::ConnectionSink sink({64 * 1024, 300ms});
        sink.connect(peer.transport());
        const auto started = Clock::now();
        for (uint16_t n = 0; n < 6; ++n) sink.sendBulk(bigEvent(n, 8000));
        EXPECT_LT(Clock::now() - started, 2s) << "a bulk sender waited beyond the stall time-out";
        EXPECT_TRUE(sink.ended());
        EXPECT_EQ(peer.ends, 1);
    }
    {
        WaitingTransport peer;
        qv::ConnectionSink sink;
        sink.connect(peer.transport());
        sink.send(bigEvent(1, 100));
        ASSERT_FALSE(sink.drain(200ms));
        const auto started = Clock::now();
        sink.disconnect();
        EXPECT_LT(Clock::now() - started, 1s);
        EXPECT_EQ(peer.ends, 1);
        EXPECT_FALSE(sink.connected());
    }
}

TEST(ConnectionSink, DrainAndDisconnectAreBoundedWhenThePeerDoesNotRead) {
    SocketPair pair = socketPair();
    qv::ConnectionSink sink;
    sink.connect(pair.ours.get());
    for (int n = 0; n < 60; ++n) sink.send(bigEvent(uint16_t(n), 8000));
    auto started = Clock::now();
    EXPECT_FALSE(sink.drain(300ms));
    EXPECT_LT(Clock::now() - started, 1s);
    started = Clock::now();
    sink.disconnect();
    EXPECT_LT(Clock::now() - started, 1s);
    EXPECT_FALSE(sink.connected());
}

}  // namespace
}  // namespace qvtest
