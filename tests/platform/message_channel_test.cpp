// The message layer: exact bytes on the wire, piece sizes, short and failed writes,
// both framings' limits, a peer that goes away, and senders on several threads.
#include "platform/message_channel.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/unique_fd.h"
#include "shared/byte_order.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Records every write call and what it carried.
struct RecordingWriter {
    std::vector<size_t> calls;
    Bytes written;
    size_t maxPerCall = SIZE_MAX;
    int failOnCall = -1;

    WriteFn fn() {
        return [this](const uint8_t* data, size_t size) -> long {
            if (int(calls.size()) == failOnCall) return -1;
            calls.push_back(size);
            const size_t taken = std::min(size, maxPerCall);
            written.insert(written.end(), data, data + taken);
            return long(taken);
        };
    }
};

struct SocketPair {
    UniqueFd reader, writer;
    SocketPair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            reader.reset(fds[0]);
            writer.reset(fds[1]);
        }
    }
};

Bytes patterned(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

void writeRaw(int fd, const Bytes& bytes) { ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size())); }

Bytes headerOnWire(uint32_t code, uint32_t length) {
    MessageHeader header;
    header.code = code;
    header.length = length;
    const HeaderBytes bytes = encodeHeader(header);
    return Bytes(bytes.begin(), bytes.end());
}

TEST(MessageChannel, MessagesGoOnTheWireByteForByte) {
    const struct {
        Message message;
        Bytes wire;
    } cases[] = {
        {makeBareTextMessage(MSG_OPEN, "Title", 1),
         {0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 'T', 'i', 't', 'l', 'e'}},
        {makeTextMessage(MSG_EVENT, "PUSHBUTTON", 301),
         {0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x01, 0x2D, 0x00, 0x00, 0x00, 0x00,
          'P',  'U',  'S',  'H',  'B',  'U',  'T',  'T',  'O',  'N',  0x00}},
        {makeEmptyMessage(MSG_CLOSE), {0x31, 0x00, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        RecordingWriter writer;
        MessageSender sender(writer.fn());
        ASSERT_TRUE(sender.send(c.message));
        EXPECT_EQ(c.wire, writer.written) << std::hex << c.message.header.code;
        EXPECT_EQ(16u, writer.calls.front()) << "the header is one write";
    }
}

TEST(MessageChannel, PayloadsAreWrittenInPiecesOfAtMost4096Bytes) {
    const struct {
        size_t payload;
        std::vector<size_t> calls;
    } cases[] = {
        {10000, {16, 4096, 4096, 1808}},
        {4096, {16, 4096}},
        {4097, {16, 4096, 1}},
        {0, {16}},
    };
    for (const auto& c : cases) {
        RecordingWriter writer;
        MessageSender sender(writer.fn());
        ASSERT_TRUE(sender.send(makeBytesMessage(MSG_EDIT_DATA, patterned(c.payload))));
        EXPECT_EQ(c.calls, writer.calls) << c.payload;
    }
}

TEST(MessageChannel, ShortWritesAreCompletedAndFailedWritesAbandonTheMessage) {
    const Message message = makeBytesMessage(MSG_SAVE_DATA, patterned(5000), 80, 42);
    RecordingWriter trickle;
    trickle.maxPerCall = 3;
    MessageSender slow(trickle.fn());
    ASSERT_TRUE(slow.send(message));
    Bytes expected = headerOnWire(MSG_SAVE_DATA, 5000);
    putU16Be(&expected[10], 80);
    putU32Be(&expected[12], 42);
    expected.insert(expected.end(), message.payload.begin(), message.payload.end());
    EXPECT_EQ(expected, trickle.written);

    RecordingWriter failing;
    failing.failOnCall = 1;
    MessageSender broken(failing.fn());
    EXPECT_EQ(broken.sendTelling(message), MessageSender::Outcome::PayloadFailed);
    EXPECT_EQ(16u, failing.written.size()) << "nothing is written after the failed piece";

    RecordingWriter failingAtOnce;
    failingAtOnce.failOnCall = 0;
    MessageSender dead(failingAtOnce.fn());
    EXPECT_EQ(dead.sendTelling(message), MessageSender::Outcome::HeaderFailed);
    EXPECT_FALSE(dead.send(message));
    EXPECT_TRUE(failingAtOnce.written.empty());
}

TEST(MessageChannel, TheHeaderNeverAnnouncesMoreThanIsSent) {
    const struct {
        uint32_t announced;
        size_t held;
        uint32_t sent;
    } cases[] = {{100, 10, 10}, {5, 10, 5}, {0, 10, 0}};
    for (const auto& c : cases) {
        Message message = makeBytesMessage(MSG_CTL_SET, patterned(c.held));
        message.header.length = c.announced;
        RecordingWriter writer;
        MessageSender sender(writer.fn());
        ASSERT_TRUE(sender.send(message));
        ASSERT_EQ(16u + c.sent, writer.written.size());
        EXPECT_EQ(c.sent, getU32Be(&writer.written[4]));
    }
}

TEST(MessageChannel, MessagesArriveWholeOnBothFramings) {
    const struct {
        Framing framing;
        Message message;
    } cases[] = {
        {Framing::NamedPipe, makeEmptyMessage(MSG_DLG_BEGIN)},
        {Framing::NamedPipe, makeTextMessage(MSG_MSGBOX_RESULT, "OK")},
        {Framing::NamedPipe, makeBareTextMessage(MSG_OPEN, "No terminator")},
        {Framing::NamedPipe, makeBytesMessage(MSG_SAVE_BEGIN, {0}, 0, 77)},
        {Framing::NamedPipe, makeBytesMessage(MSG_EDIT_DATA, patterned(100000), 0, 9)},
        {Framing::TcpIp, makeTextMessage(MSG_EVENT, "DIALOGOPENING", 1001)},
        {Framing::TcpIp, makeBytesMessage(MSG_EDIT_DATA, patterned(MAX_SOCKET_PAYLOAD), 80, 1)},
    };
    for (const auto& c : cases) {
        SocketPair link;
        auto sent = std::async(std::launch::async, [&] { return MessageSender(link.writer.get()).send(c.message); });
        Message received;
        ASSERT_EQ(ReceiveStatus::Message, receiveMessage(link.reader.get(), c.framing, received));
        EXPECT_TRUE(sent.get());
        EXPECT_EQ(c.message.header, received.header);
        if (c.message.payload.empty()) {
            EXPECT_TRUE(received.payload.empty());
            continue;
        }
        ASSERT_EQ(c.message.payload.size() + 1, received.payload.size()) << "one spare NUL follows the payload";
        EXPECT_EQ(0, std::memcmp(c.message.payload.data(), received.payload.data(), c.message.payload.size()));
        EXPECT_EQ(0, received.payload.back());
        EXPECT_EQ(c.message.text(), received.text());
    }
}

TEST(MessageChannel, OversizedPayloadsFollowTheirTransportsRule) {
    // TCP/IP: delivered without payload, its bytes skipped, the next message intact.
    {
        SocketPair link;
        auto sending = std::async(std::launch::async, [&] {
            MessageSender sender(link.writer.get());
            Message huge = makeBytesMessage(MSG_CTL_SET, patterned(MAX_SOCKET_PAYLOAD + 1), 5, 6);
            return sender.send(huge) && sender.send(makeTextMessage(MSG_CTL_SET, "after"));
        });
        Message received;
        ASSERT_EQ(ReceiveStatus::Message, receiveMessage(link.reader.get(), Framing::TcpIp, received));
        EXPECT_EQ(MAX_SOCKET_PAYLOAD + 1, received.header.length);
        EXPECT_EQ(5, received.header.param16);
        EXPECT_TRUE(received.payload.empty());
        ASSERT_EQ(ReceiveStatus::Message, receiveMessage(link.reader.get(), Framing::TcpIp, received));
        EXPECT_EQ("after", received.text());
        EXPECT_TRUE(sending.get());
    }
    // Named pipe: an announcement beyond the limit ends the connection unread.
    {
        SocketPair link;
        writeRaw(link.writer.get(), headerOnWire(MSG_CTL_SET, MAX_PIPE_PAYLOAD + 1));
        Message received;
        EXPECT_EQ(ReceiveStatus::Ended, receiveMessage(link.reader.get(), Framing::NamedPipe, received));
    }
}

TEST(MessageChannel, APeerThatGoesAwayEndsTheConnection) {
    Bytes halfHeader = headerOnWire(MSG_EVENT, 10);
    halfHeader.resize(7);
    Bytes halfPayload = headerOnWire(MSG_EVENT, 10);
    halfPayload.insert(halfPayload.end(), {'a', 'b', 'c'});
    const Bytes sends[] = {{}, halfHeader, halfPayload};
    for (Framing framing : {Framing::NamedPipe, Framing::TcpIp}) {
        for (const Bytes& bytes : sends) {
            SocketPair link;
            if (!bytes.empty()) writeRaw(link.writer.get(), bytes);
            link.writer.reset();
            Message received;
            EXPECT_EQ(ReceiveStatus::Ended, receiveMessage(link.reader.get(), framing, received)) << bytes.size();
        }
    }
    // Sending to a peer that is gone fails instead of raising SIGPIPE.
    SocketPair link;
    link.reader.reset();
    EXPECT_FALSE(MessageSender(link.writer.get()).send(makeTextMessage(MSG_EVENT, "lost")));
}

TEST(MessageChannel, AnIdleNonBlockingConnectionWaitsInsteadOfEnding) {
    SocketPair link;
    ASSERT_EQ(0, fcntl(link.reader.get(), F_SETFL, O_NONBLOCK));
    auto late = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        return MessageSender(link.writer.get()).send(makeTextMessage(MSG_EVENT, "late"));
    });
    Message received;
    ASSERT_EQ(ReceiveStatus::Message, receiveMessage(link.reader.get(), Framing::TcpIp, received));
    EXPECT_EQ("late", received.text());
    EXPECT_TRUE(late.get());
}

TEST(MessageChannel, SendersOnSeveralThreadsNeverInterleave) {
    SocketPair link;
    MessageSender sender(link.writer.get());
    constexpr int THREADS = 4;
    constexpr int MESSAGES = 150;
    std::vector<std::future<bool>> senders;
    for (int t = 0; t < THREADS; ++t) {
        senders.push_back(std::async(std::launch::async, [&sender, t] {
            bool ok = true;
            for (int i = 0; i < MESSAGES; ++i) {
                const size_t size = 1 + size_t(i * 997 + t * 131) % 12000;
                ok = sender.send(makeBytesMessage(MSG_SAVE_DATA, Bytes(size, uint8_t('A' + t)), uint16_t(t), uint32_t(size))) && ok;
            }
            return ok;
        }));
    }
    int perThread[THREADS] = {};
    for (int n = 0; n < THREADS * MESSAGES; ++n) {
        Message received;
        ASSERT_EQ(ReceiveStatus::Message, receiveMessage(link.reader.get(), Framing::NamedPipe, received));
        const int t = received.header.param16;
        ASSERT_LT(t, THREADS);
        ASSERT_EQ(received.header.param32, received.header.length);
        for (uint32_t i = 0; i < received.header.length; ++i) ASSERT_EQ(uint8_t('A' + t), received.payload[i]) << n;
        ++perThread[t];
    }
    for (auto& s : senders) EXPECT_TRUE(s.get());
    for (int t = 0; t < THREADS; ++t) EXPECT_EQ(MESSAGES, perThread[t]);
}

}  // namespace
}  // namespace qv
