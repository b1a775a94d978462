// The message layer: exact bytes on the wire, one gathered write per message with its
// pieces, short and failed writes, both framings' limits, the reader's buffer across
// messages, bounded receives, a peer that goes away, and senders on several threads.
#include "platform/message_channel.h"

#include <algorithm>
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

// Records every write call, the sizes of the pieces it was handed, and what it took.
struct RecordingWriter {
    // One entry per write call that got past the failure check, holding the length of every piece
    // it was handed; a failed call adds no entry, so calls.size() also counts only the successful
    // calls.
    std::vector<std::vector<size_t>> calls;
    Bytes written;
    // A cap on the total bytes accepted across all pieces of one call, which imitates a short
    // write. SIZE_MAX takes everything.
    size_t maxPerCall = SIZE_MAX;
    // Zero-based index of the call that returns -1. It is compared with calls.size(), and a failed
    // call never grows calls, so every later call fails too. The value -1 never matches.
    int failOnCall = -1;

    WriteFn fn() {
        return [this](const iovec* pieces, int count) -> long {
            // Failing before anything is recorded means a failed call leaves no trace in calls or
            // written. For example, with failOnCall = 1 the first call records normally and the
            // second returns -1.
            if (int(calls.size()) == failOnCall) return -1;
            std::vector<size_t> sizes;
            size_t taken = 0;
            for (int i = 0; i < count; ++i) {
                sizes.push_back(pieces[i].iov_len);
                // taken never exceeds maxPerCall, so the subtraction cannot wrap. Once the cap is
                // reached, later pieces add 0 bytes but their sizes are still recorded. For
                // example, with maxPerCall = 3 and pieces {16, 4096}, it takes 3 header bytes,
                // takes 0 from the second piece, and returns 3.
                const size_t part = std::min(pieces[i].iov_len, maxPerCall - taken);
                const auto* bytes = static_cast<const uint8_t*>(pieces[i].iov_base);
                written.insert(written.end(), bytes, bytes + part);
                taken += part;
            }
            calls.push_back(sizes);
            // Returning the byte count like a short writev forces the sender to resume exactly at
            // that offset, possibly in the middle of a piece.
            return long(taken);
        };
    }
};

// A connected AF_UNIX stream pair used as both ends of a channel. If socketpair fails, both
// UniqueFds stay empty.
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

// Bytes follow i*7+3 truncated to 8 bits, so a shifted or dropped byte shows up. For example,
// bytes 0..2 are 3, 10 and 17, and byte 37 is 262 mod 256 = 6.
Bytes patterned(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
}

// Requires one write to take every byte. The ASSERT returns only from this helper, and the test
// goes on marked as failed.
void writeRaw(int fd, const Bytes& bytes) { ASSERT_EQ(ssize_t(bytes.size()), write(fd, bytes.data(), bytes.size())); }

// Only code and length are set; the other header fields keep their defaults. Callers patch param16
// at offset 10 and param32 at offset 12 when they need them.
Bytes headerOnWire(uint32_t code, uint32_t length) {
    MessageHeader header;
    header.code = code;
    header.length = length;
    const HeaderBytes bytes = encodeHeader(header);
    return Bytes(bytes.begin(), bytes.end());
}

// The expected bytes are literal, so any change to the header encoding or to the message helpers
// shows here. The makeTextMessage case ends its payload in a NUL, while the bare one does not.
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
    // A fresh writer per case, so calls and written hold only that message.
    for (const auto& c : cases) {
        RecordingWriter writer;
        MessageSender sender(writer.fn());
        ASSERT_TRUE(sender.send(c.message));
        EXPECT_EQ(c.wire, writer.written) << std::hex << c.message.header.code;
        ASSERT_EQ(1u, writer.calls.size()) << "one write per message";
        EXPECT_EQ(16u, writer.calls.front().front()) << "the header is one piece";
    }
}

// The sender splits the payload into pieces of at most 4096 bytes. For example, 10000 = 4096 +
// 4096 + 1808. The last case shows that one write takes the header plus at most 64 payload pieces,
// so 64*4096+5 needs a second write for the 5 leftover bytes.
TEST(MessageChannel, OneWriteCarriesTheHeaderAndPayloadPiecesOfAtMost4096Bytes) {
    // A message with more pieces than one write takes goes on in a second write.
    std::vector<size_t> fullWrite{16};
    // fullWrite is the header length followed by 64 entries of 4096.
    fullWrite.insert(fullWrite.end(), 64, 4096);
    const struct {
        size_t payload;
        std::vector<std::vector<size_t>> calls;
    } cases[] = {
        {10000, {{16, 4096, 4096, 1808}}},
        {4096, {{16, 4096}}},
        {4097, {{16, 4096, 1}}},
        {0, {{16}}},
        {64 * 4096 + 5, {fullWrite, {5}}},
    };
    for (const auto& c : cases) {
        RecordingWriter writer;
        MessageSender sender(writer.fn());
        const Message message = makeBytesMessage(MSG_EDIT_DATA, patterned(c.payload));
        ASSERT_TRUE(sender.send(message));
        EXPECT_EQ(c.calls, writer.calls) << c.payload;
        EXPECT_EQ(16 + c.payload, writer.written.size());
        // The payload must follow the 16 header bytes unchanged.
        EXPECT_TRUE(std::equal(message.payload.begin(), message.payload.end(), writer.written.begin() + 16)) << c.payload;
    }
}

TEST(MessageChannel, ShortWritesAreCompletedAndFailedWritesAbandonTheMessage) {
    // param16 = 80 and param32 = 42 land at offsets 10 and 12 of the header, as the expected bytes
    // built below show.
    const Message message = makeBytesMessage(MSG_SAVE_DATA, patterned(5000), 80, 42);
    RecordingWriter trickle;
    // Three bytes per call means the 5016 bytes need 1672 calls. The sender must resume mid-header
    // and mid-piece each time.
    trickle.maxPerCall = 3;
    MessageSender slow(trickle.fn());
    ASSERT_TRUE(slow.send(message));
    Bytes expected = headerOnWire(MSG_SAVE_DATA, 5000);
    putU16Be(&expected[10], 80);
    putU32Be(&expected[12], 42);
    expected.insert(expected.end(), message.payload.begin(), message.payload.end());
    EXPECT_EQ(expected, trickle.written);

    RecordingWriter failing;
    // The first call takes only the 16 header bytes of the pieces {16, 4096, 904}, and the second
    // returns -1. Because the header already went out, the outcome is PayloadFailed, not
    // HeaderFailed.
    failing.maxPerCall = 16;
    failing.failOnCall = 1;
    MessageSender broken(failing.fn());
    EXPECT_EQ(broken.sendTelling(message), MessageSender::Outcome::PayloadFailed);
    EXPECT_EQ(16u, failing.written.size()) << "nothing is written after the failed write";
    ASSERT_EQ(1u, failing.calls.size());
    EXPECT_EQ((std::vector<size_t>{16, 4096, 904}), failing.calls[0]);

    RecordingWriter failingAtOnce;
    // The very first call fails before any byte goes out, which gives HeaderFailed. Since calls
    // stays empty, the following send fails the same way.
    failingAtOnce.failOnCall = 0;
    MessageSender dead(failingAtOnce.fn());
    EXPECT_EQ(dead.sendTelling(message), MessageSender::Outcome::HeaderFailed);
    EXPECT_FALSE(dead.send(message));
    EXPECT_TRUE(failingAtOnce.written.empty());
}

// The sender sends min(announced, held) bytes and writes that number into the header. For example,
// {100, 10} sends 10 and announces 10, while {5, 10} sends and announces 5.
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
        // The length field is big-endian at offset 4.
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
    // Each case gets a fresh socket pair, so no bytes carry over between cases.
    for (const auto& c : cases) {
        SocketPair link;
        // Sending runs on another thread, so the sender can block on a full socket while this
        // thread reads. That matters for the 100000-byte and maximum-size payloads.
        auto sent = std::async(std::launch::async, [&] { return MessageSender(link.writer.get()).send(c.message); });
        Message received;
        ASSERT_EQ(ReceiveStatus::Message, MessageReader(link.reader.get(), c.framing).receive(received));
        EXPECT_TRUE(sent.get());
        EXPECT_EQ(c.message.header, received.header);
        if (c.message.payload.empty()) {
            EXPECT_TRUE(received.payload.empty());
            continue;
        }
        // A non-empty received payload carries one extra NUL, so text() works even for a bare text
        // message. An empty payload stays empty, with no NUL added.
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
            // One byte over the socket limit. The reader hands over the header with its length and
            // param16 intact but with no payload, and discards the announced bytes so that the
            // next message stays framed.
            Message huge = makeBytesMessage(MSG_CTL_SET, patterned(MAX_SOCKET_PAYLOAD + 1), 5, 6);
            // The && means the second message is sent only if the first send succeeded.
            return sender.send(huge) && sender.send(makeTextMessage(MSG_CTL_SET, "after"));
        });
        MessageReader reader(link.reader.get(), Framing::TcpIp);
        Message received;
        ASSERT_EQ(ReceiveStatus::Message, reader.receive(received));
        EXPECT_EQ(MAX_SOCKET_PAYLOAD + 1, received.header.length);
        EXPECT_EQ(5, received.header.param16);
        EXPECT_TRUE(received.payload.empty());
        ASSERT_EQ(ReceiveStatus::Message, reader.receive(received));
        EXPECT_EQ("after", received.text());
        EXPECT_TRUE(sending.get());
    }
    // Named pipe: an announcement beyond the limit ends the connection unread.
    {
        SocketPair link;
        // The sender never announces more than it sends, so a raw header is the only way to
        // announce an oversized payload. The reader ends without waiting for payload bytes.
        writeRaw(link.writer.get(), headerOnWire(MSG_CTL_SET, MAX_PIPE_PAYLOAD + 1));
        Message received;
        EXPECT_EQ(ReceiveStatus::Ended, MessageReader(link.reader.get(), Framing::NamedPipe).receive(received));
    }
}

TEST(MessageChannel, APeerThatGoesAwayEndsTheConnection) {
    // The first 7 of the 16 header bytes only.
    Bytes halfHeader = headerOnWire(MSG_EVENT, 10);
    halfHeader.resize(7);
    Bytes halfPayload = headerOnWire(MSG_EVENT, 10);
    // A whole header announcing 10 bytes, followed by just 3 of them.
    halfPayload.insert(halfPayload.end(), {'a', 'b', 'c'});
    const struct {
        Bytes sent;
        ReceiveStatus status;
    } cases[] = {{{}, ReceiveStatus::Ended}, {halfHeader, ReceiveStatus::Ended}, {halfPayload, ReceiveStatus::PayloadCut}};
    for (Framing framing : {Framing::NamedPipe, Framing::TcpIp}) {
        for (const auto& c : cases) {
            SocketPair link;
            if (!c.sent.empty()) writeRaw(link.writer.get(), c.sent);
            // Closing the writer gives the reader end-of-file right after the bytes that were
            // written.
            link.writer.reset();
            Message received;
            EXPECT_EQ(c.status, MessageReader(link.reader.get(), framing).receive(received)) << c.sent.size();
            // A cut payload leaves its header for the receiver to act on.
            if (c.status == ReceiveStatus::PayloadCut) EXPECT_EQ(MSG_EVENT, received.header.code);
        }
    }
    // Sending to a peer that is gone fails instead of raising SIGPIPE.
    SocketPair link;
    // With the reading end closed, a plain write would raise SIGPIPE. The send must return false
    // instead, or the test process would die here.
    link.reader.reset();
    EXPECT_FALSE(MessageSender(link.writer.get()).send(makeTextMessage(MSG_EVENT, "lost")));
}

TEST(MessageChannel, AnIdleNonBlockingConnectionWaitsInsteadOfEnding) {
    SocketPair link;
    // With O_NONBLOCK, a read that finds nothing reports no data. The reader must keep waiting,
    // since the message comes only after the 50 ms sleep.
    ASSERT_EQ(0, fcntl(link.reader.get(), F_SETFL, O_NONBLOCK));
    auto late = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        return MessageSender(link.writer.get()).send(makeTextMessage(MSG_EVENT, "late"));
    });
    Message received;
    ASSERT_EQ(ReceiveStatus::Message, MessageReader(link.reader.get(), Framing::TcpIp).receive(received));
    EXPECT_EQ("late", received.text());
    EXPECT_TRUE(late.get());
}

TEST(MessageChannel, TheBytesOnADescriptorAreExactlyTheProtocolsLayout) {
    const Message messages[] = {
        makeBareTextMessage(MSG_OPEN, "Title", 1),
        makeEmptyMessage(MSG_CLOSE),
        makeBytesMessage(MSG_SAVE_DATA, patterned(10000), 80, 42),
        makeTextMessage(MSG_EVENT, "PUSHBUTTON", 301),
    };
    // Expected stream: each message's encoded header followed directly by its payload, with no
    // padding between messages.
    Bytes expected;
    for (const Message& message : messages) {
        const HeaderBytes header = encodeHeader(message.header);
        expected.insert(expected.end(), header.begin(), header.end());
        expected.insert(expected.end(), message.payload.begin(), message.payload.end());
    }
    // A socket (sendmsg) and a plain pipe (writev).
    for (const bool socket : {true, false}) {
        UniqueFd readEnd, writeEnd;
        int fds[2];
        // pipe2 gives a plain pipe, so the sender must handle a descriptor that is not a socket.
        ASSERT_EQ(0, socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) : pipe2(fds, O_CLOEXEC));
        readEnd.reset(fds[0]);
        writeEnd.reset(fds[1]);
        auto sending = std::async(std::launch::async, [&] {
            MessageSender sender(writeEnd.get());
            bool ok = true;
            // send is evaluated before ok, so every message is attempted even after a failure.
            for (const Message& message : messages) ok = sender.send(message) && ok;
            // Closing the write end inside the sender thread gives the read loop below end-of-file
            // once all the bytes are out.
            writeEnd.reset();
            return ok;
        });
        Bytes wire;
        uint8_t chunk[4096];
        // Reads until end-of-file (0) or an error (-1).
        for (ssize_t got; (got = read(readEnd.get(), chunk, sizeof chunk)) > 0;) wire.insert(wire.end(), chunk, chunk + got);
        EXPECT_TRUE(sending.get());
        EXPECT_EQ(expected, wire) << (socket ? "socket" : "pipe");
    }
}

TEST(MessageChannel, TheReaderKeepsWhatItReadAheadForTheNextMessages) {
    // Five messages back to back, including a 70000-byte payload. The reader must keep any bytes
    // it read past one message's end for the next one.
    Bytes stream;
    const Message messages[] = {
        makeBytesMessage(HANDOFF_TCPIP_READY, patterned(130)),
        makeEmptyMessage(MSG_CLOSE),
        makeTextMessage(MSG_EVENT, "DIALOGOPENING", 1001),
        makeBytesMessage(MSG_SAVE_DATA, patterned(70000), 0, 3),
        makeTextMessage(MSG_EVENT, "last", 7),
    };
    for (const Message& message : messages) {
        const HeaderBytes header = encodeHeader(message.header);
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), message.payload.begin(), message.payload.end());
    }
    // All at once, a byte at a time, and in pieces that cut headers and payloads.
    for (const size_t piece : {stream.size(), size_t(1), size_t(7), size_t(4113)}) {
        SocketPair link;
        auto writing = std::async(std::launch::async, [&] {
            for (size_t at = 0; at < stream.size(); at += piece) {
                const size_t size = std::min(piece, stream.size() - at);
                // Each piece is a separate write, so the reader sees the stream arrive in exactly
                // these cuts or coarser.
                if (write(link.writer.get(), stream.data() + at, size) != ssize_t(size)) return false;
            }
            return true;
        });
        MessageReader reader(link.reader.get(), Framing::NamedPipe);
        for (const Message& message : messages) {
            Message received;
            ASSERT_EQ(ReceiveStatus::Message, reader.receive(received)) << piece;
            EXPECT_EQ(message.header, received.header) << piece;
            // The expected size is the payload plus the spare NUL, or 0 for an empty payload.
            ASSERT_EQ(message.payload.empty() ? 0 : message.payload.size() + 1, received.payload.size()) << piece;
            EXPECT_TRUE(std::equal(message.payload.begin(), message.payload.end(), received.payload.begin())) << piece;
        }
        EXPECT_TRUE(writing.get());
        // Once everything is consumed and the writer is closed, the next receive must end. This
        // shows the reader held no leftover bytes.
        link.writer.reset();
        Message after;
        EXPECT_EQ(ReceiveStatus::Ended, reader.receive(after)) << piece;
    }
}

TEST(MessageChannel, ABoundedReceiveEndsAtItsLimitEvenWithASocketTimeout) {
    Bytes halfHeader = headerOnWire(MSG_EVENT, 10);
    halfHeader.resize(7);
    Bytes halfPayload = headerOnWire(MSG_EVENT, 10);
    halfPayload.insert(halfPayload.end(), {'a', 'b', 'c'});
    // None of the three partial inputs completes a message, and the writer stays open, so only the
    // time limit can end the receive.
    for (const Bytes& bytes : {Bytes{}, halfHeader, halfPayload}) {
        SocketPair link;
        // A receive time-out of its own on the socket must neither end the wait early
        // nor turn it into an endless one.
        timeval shortLimit{0, 20000};
        ASSERT_EQ(0, setsockopt(link.reader.get(), SOL_SOCKET, SO_RCVTIMEO, &shortLimit, sizeof shortLimit));
        if (!bytes.empty()) writeRaw(link.writer.get(), bytes);
        MessageReader reader(link.reader.get(), Framing::TcpIp);
        Message received;
        const auto start = std::chrono::steady_clock::now();
        // The second argument is the limit in milliseconds. Because the peer is still connected, a
        // cut payload yields TimedOut here, not PayloadCut.
        EXPECT_EQ(ReceiveStatus::TimedOut, reader.receive(received, 200)) << bytes.size();
        const auto took = std::chrono::steady_clock::now() - start;
        // At least the full 200 ms must pass even though each socket read gives up after 20 ms,
        // and the upper bound catches a wait that never ends.
        EXPECT_GE(took, 200ms) << bytes.size();
        EXPECT_LT(took, 5s) << bytes.size();
    }
    // A message that arrives within the limit is delivered.
    SocketPair link;
    auto late = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        return MessageSender(link.writer.get()).send(makeTextMessage(MSG_EVENT, "in time"));
    });
    Message received;
    // The 5000 ms limit comfortably covers the sender's 50 ms delay.
    ASSERT_EQ(ReceiveStatus::Message, MessageReader(link.reader.get(), Framing::TcpIp).receive(received, 5000));
    EXPECT_EQ("in time", received.text());
    EXPECT_TRUE(late.get());
}

TEST(MessageChannel, SendersOnSeveralThreadsNeverInterleave) {
    SocketPair link;
    // One sender shared by all threads. Each message carries the thread in param16, its size in
    // param32 and a payload made only of 'A'+t, so any interleaving shows up as a wrong letter or
    // a length mismatch.
    MessageSender sender(link.writer.get());
    constexpr int THREADS = 4;
    constexpr int MESSAGES = 150;
    std::vector<std::future<bool>> senders;
    for (int t = 0; t < THREADS; ++t) {
        senders.push_back(std::async(std::launch::async, [&sender, t] {
            bool ok = true;
            for (int i = 0; i < MESSAGES; ++i) {
                // Sizes run from 1 to 12000. For example, t = 1 and i = 2 give (1994+131) % 12000
                // + 1 = 2126.
                const size_t size = 1 + size_t(i * 997 + t * 131) % 12000;
                ok = sender.send(makeBytesMessage(MSG_SAVE_DATA, Bytes(size, uint8_t('A' + t)), uint16_t(t), uint32_t(size))) && ok;
            }
            return ok;
        }));
    }
    int perThread[THREADS] = {};
    MessageReader reader(link.reader.get(), Framing::NamedPipe);
    // Reads exactly THREADS*MESSAGES = 600 messages. Senders finish in any order, so the count per
    // thread is what gets checked.
    for (int n = 0; n < THREADS * MESSAGES; ++n) {
        Message received;
        ASSERT_EQ(ReceiveStatus::Message, reader.receive(received));
        const int t = received.header.param16;
        // The check guards the index into perThread before it is used.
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
