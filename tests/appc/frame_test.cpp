// The frames every APPC stream carries: header bytes, the allocate and result
// payloads field by field, and reading whole frames (or refusing bad ones) on a socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "appc/frame.h"
#include "platform/unique_fd.h"

using namespace qv::appc;
using Bytes = std::vector<uint8_t>;

namespace {

// Two connected ends of a Unix stream socket held in UniqueFd, so a frame written on one end can
// be read on the other within the test process; resetting one end is how these tests make the
// stream end.
struct SocketPair {
    qv::UniqueFd writer;
    qv::UniqueFd reader;
    SocketPair() {
        int fds[2];
        // SOCK_CLOEXEC keeps both descriptors from being inherited by any program started with
        // exec.
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        writer.reset(fds[0]);
        reader.reset(fds[1]);
    }
};

// The header is four bytes: the type byte, a reserved byte that is zero, then the payload length
// as two big-endian bytes; e.g. 4096 is 0x1000, giving 0x10 0x00, and 32767 gives 0x7F 0xFF, the
// largest length the reader accepts.
TEST(AppcFrame, HeaderIsTypeZeroAndBigEndianLength) {
    struct Case {
        FrameType type;
        size_t payloadSize;
        Bytes header;
    };
    const Case cases[] = {
        {FrameType::Data, 0, {0x03, 0x00, 0x00, 0x00}},
        {FrameType::Data, 1, {0x03, 0x00, 0x00, 0x01}},
        {FrameType::Data, 4096, {0x03, 0x00, 0x10, 0x00}},
        {FrameType::Data, 32767, {0x03, 0x00, 0x7F, 0xFF}},
        {FrameType::SendRight, 0, {0x04, 0x00, 0x00, 0x00}},
        {FrameType::Deallocate, 0, {0x05, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        // The payload is filled with 0xAB so only its length matters; the encoded frame must be
        // exactly the header plus the payload.
        const Bytes bytes = encodeFrame(Frame{c.type, Bytes(c.payloadSize, 0xAB)});
        ASSERT_EQ(bytes.size(), 4 + c.payloadSize);
        // Only the first four bytes are compared, and the payload size is printed to tell a
        // failing case apart.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), c.header) << c.payloadSize;
    }
}

// Each of the four names is preceded by one length byte, in the order partner TP, mode, partner
// LU, source LU; e.g. "QUORVANE" has 8 characters, so it is prefixed by 8, and the whole payload
// is 1+8+1+6+1+9+1+9 = 36 bytes.
TEST(AppcFrame, AllocatePayloadIsFourLengthPrefixedNames) {
    const AllocateRequest request{"QUORVANE", "#INTER", "NETA.WKS2", "NETA.WKS1"};
    const Bytes expected = {8,   'Q', 'U', 'O', 'R', 'V', 'A', 'N', 'E', 6,   '#', 'I', 'N', 'T', 'E', 'R',
                            9,   'N', 'E', 'T', 'A', '.', 'W', 'K', 'S', '2', 9,   'N', 'E', 'T', 'A', '.',
                            'W', 'K', 'S', '1'};
    EXPECT_EQ(encodeAllocate(request), expected);
    // The decoded fields show the same order the encoder wrote, so the payload round-trips.
    const std::optional<AllocateRequest> decoded = decodeAllocate(expected);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->partnerTp, "QUORVANE");
    EXPECT_EQ(decoded->mode, "#INTER");
    EXPECT_EQ(decoded->partnerLu, "NETA.WKS2");
    EXPECT_EQ(decoded->sourceLu, "NETA.WKS1");
}

// encodeAllocate still produces bytes for a 65-character program name and a 9-character mode, so
// refusing them is up to decodeAllocate alone.
TEST(AppcFrame, AllocatePayloadsThatDoNotParseAreRefused) {
    const Bytes good = encodeAllocate(AllocateRequest{"TP", "#INTER", "NETA.A", "NETA.B"});
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes longTp = encodeAllocate(AllocateRequest{std::string(65, 'T'), "#INTER", "NETA.A", "NETA.B"});
    Bytes longMode = encodeAllocate(AllocateRequest{"TP", "#INTERACT", "NETA.A", "NETA.B"});
    // The cases are an empty payload, one byte short, one trailing byte, the two overlong names,
    // and a length byte of 200 followed by a single byte.
    const Bytes cases[] = {Bytes{}, Bytes(good.begin(), good.end() - 1), trailing, longTp, longMode, Bytes{200, 'A'}};
    for (const Bytes& payload : cases) EXPECT_FALSE(decodeAllocate(payload).has_value()) << payload.size();
}

// The code is two big-endian bytes (18 is 0x0012, 26 is 0x001A), and the partner LU has no length
// byte, so it takes the rest of the payload; an empty LU leaves just the code.
TEST(AppcFrame, ResultPayloadIsBigEndianCodeThenPartnerLu) {
    EXPECT_EQ(encodeResult(ResultReply{18, ""}), (Bytes{0x00, 0x12}));
    EXPECT_EQ(encodeResult(ResultReply{0, "NETA.X"}), (Bytes{0x00, 0x00, 'N', 'E', 'T', 'A', '.', 'X'}));
    const std::optional<ResultReply> reply = decodeResult(Bytes{0x00, 0x1A, 'N', '.', 'X'});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->code, 26);
    EXPECT_EQ(reply->partnerLu, "N.X");
    // One byte cannot hold the code, and an 18-character partner LU is refused.
    EXPECT_FALSE(decodeResult(Bytes{0x00}).has_value());
    EXPECT_FALSE(decodeResult(Bytes(2 + 18, 'A')).has_value());
}

// The largest allowed payload, 32767 bytes, must come back in a single read as one whole frame;
// the second argument of readFrame is the wait limit.
TEST(AppcFrame, WrittenFramesAreReadBackWhole) {
    SocketPair pair;
    const Frame sent{FrameType::Data, Bytes(32767, 0x5A)};
    ASSERT_TRUE(writeFrame(pair.writer.get(), sent));
    const FrameRead read = readFrame(pair.reader.get(), 2000);
    ASSERT_EQ(read.outcome, ReadOutcome::Frame);
    EXPECT_EQ(read.frame.type, FrameType::Data);
    EXPECT_EQ(read.frame.payload, sent.payload);
}

TEST(AppcFrame, BadOrMissingFramesAreReportedNotRead) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool closeAfter;
        ReadOutcome expected;
    };
    // Only a declared length that is not met before the stream ends counts as Closed: 0x8000 is
    // 32768, one above the limit, so that case is Malformed, while the case that declares 5 bytes
    // and sends 1 is Closed.
    const Case cases[] = {
        {"unknown type", {0x09, 0x00, 0x00, 0x00}, false, ReadOutcome::Malformed},
        {"reserved byte set", {0x03, 0x01, 0x00, 0x00}, false, ReadOutcome::Malformed},
        {"length above 32767", {0x03, 0x00, 0x80, 0x00}, false, ReadOutcome::Malformed},
        {"stream ends inside the payload", {0x03, 0x00, 0x00, 0x05, 'a'}, true, ReadOutcome::Closed},
        {"stream ends before a frame", {}, true, ReadOutcome::Closed},
        {"nothing arrives in time", {}, false, ReadOutcome::TimedOut},
    };
    for (const Case& c : cases) {
        // Each case has its own socket pair, so bytes left over from one case cannot reach the
        // next.
        SocketPair pair;
        ASSERT_EQ(write(pair.writer.get(), c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
        // Closing the writer makes the reader see the end of the stream; when no bytes were
        // written, this is the only thing that tells Closed apart from TimedOut.
        if (c.closeAfter) pair.writer.reset();
        EXPECT_EQ(readFrame(pair.reader.get(), 100).outcome, c.expected) << c.what;
    }
}

// Writing to a socket whose peer has closed raises SIGPIPE by default, which would end the test
// process, so this test passes only if writeFrame returns false without that signal.
TEST(AppcFrame, WritingToAGoneStreamFailsWithoutASignal) {
    SocketPair pair;
    pair.reader.reset();
    EXPECT_FALSE(writeFrame(pair.writer.get(), Frame{FrameType::Data, Bytes(10, 1)}));
}

}  // namespace
