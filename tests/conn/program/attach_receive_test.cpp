// The Qt-free parts of qvconn's attach and receiving: argument and name rules, the
// TCP/IP pacing rule, and the receiving thread's life (messages in order, the sink on
// the same connection, the end when the client goes, stop while waiting).
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <sys/socket.h>
#include <thread>

#include "conn/attach.h"
#include "conn/receive.h"
#include "platform/named_pipe.h"
#include "qvconn_harness.h"
#include "shared/message_codes.h"
#include "shared/message_header.h"
#include "test_waits.h"

namespace qvtest {
namespace {

using namespace std::chrono_literals;

// The process id is zero-padded to seven digits; 4194304 fills all seven.
TEST(AttachRules, PipeNameCarriesTheProcessIdInSevenDigits) {
    EXPECT_EQ(qv::connectionPipeName(305), "\\PIPE\\QUORVANE\\P0000305");
    EXPECT_EQ(qv::connectionPipeName(4194304), "\\PIPE\\QUORVANE\\P4194304");
}

// Only plain decimal digits from 0 to 4294967295 pass; signs, blanks on either side, a hex prefix,
// empty text and a null pointer are refused, and 4294967296 is one past the 32-bit maximum.
TEST(AttachRules, BlockOffsetIsUnsignedDecimalWithin32Bits) {
    const struct {
        const char* text;
        bool ok;
        uint32_t offset;
    } cases[] = {{"64", true, 64},          {"0", true, 0},         {"4294967295", true, 4294967295u},
                 {"4294967296", false, 0},  {"", false, 0},         {"-1", false, 0},
                 {"+64", false, 0},         {" 64", false, 0},      {"64 ", false, 0},
                 {"0x40", false, 0}};
    for (const auto& c : cases) {
        uint32_t offset = 0;
        EXPECT_EQ(qv::parseBlockOffset(c.text, offset), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(offset, c.offset) << c.text;
        }
    }
    uint32_t offset = 0;
    EXPECT_FALSE(qv::parseBlockOffset(nullptr, offset));
}

// TCP/IP labels its second line Host while the other kinds use Name, and APPC puts "LU=" before
// its name.
TEST(AttachRules, ConnectionInformationNamesTheKindAndTheBlocksName) {
    EXPECT_EQ(qv::connectionInformationText(qv::KIND_NPIPE, "\\PIPE\\QUORVANE\\P0000305"),
              "Mode: Named Pipes\nName: \\PIPE\\QUORVANE\\P0000305");
    EXPECT_EQ(qv::connectionInformationText(qv::KIND_TCPIP, "host.example (10.1.2.3)"),
              "Mode: TCP/IP\nHost: host.example (10.1.2.3)");
    EXPECT_EQ(qv::connectionInformationText(qv::KIND_APPC, "NET.PARTNER"), "Mode: APPC\nName: LU=NET.PARTNER");
}

// The first pause follows message 27, then each 26th after it: 27, 53, 79; the next, 105, lies
// past 100.
TEST(MessagePacing, PausesAfterMessage27AndThenEvery26) {
    qv::MessagePacing pacing;
    std::vector<int> pauses;
    for (int message = 1; message <= 100; ++message) {
        if (pacing.pauseAfterMessage()) pauses.push_back(message);
    }
    EXPECT_EQ(pauses, (std::vector<int>{27, 53, 79}));
}

TEST(ReceivingThread, TcpIpDeliversInOrderSendsOnTheSameSocketAndEndsWhenTheClientGoes) {
    int pair[2];
    // One end is handed to the receiver, the other plays the client.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    qv::UniqueFd client(pair[1]);
    qv::ConnectionSink sink;
    MessageCollector received;
    qv::ReceivingThread receiver(sink, received.handler());
    receiver.startTcpIp(qv::UniqueFd(pair[0]));
    EXPECT_TRUE(sink.connected());

    qv::MessageSender sender(client.get());
    // param16 carries each message's number, so the order can be checked after arrival.
    for (uint16_t n = 1; n <= 60; ++n) ASSERT_TRUE(sender.send(qv::makeTextMessage(qv::MSG_CTL_SET, "item", n, 7)));
    ASSERT_TRUE(eventually([&] { return received.count() == 60; }));
    const std::vector<qv::Message> messages = received.messages();
    for (uint16_t n = 1; n <= 60; ++n) EXPECT_EQ(messages[n - 1].header.param16, n);

    // The sink answers on the receiver's own socket, read back there with TCP/IP framing.
    sink.send(qv::makeTextMessage(qv::MSG_EVENT, "DIALOGOPENING", 1001));
    qv::Message answer;
    ASSERT_EQ(qv::MessageReader(client.get(), qv::Framing::TcpIp).receive(answer, 5000), qv::ReceiveStatus::Message);
    EXPECT_EQ(answer.text(), "DIALOGOPENING");

    // Closing the client's end finishes the receiver, yet the sink stays connected until stop().
    client.reset();
    EXPECT_TRUE(eventually([&] { return receiver.finished(); }));
    EXPECT_TRUE(sink.connected()) << "the connection stays until it is stopped";
    receiver.stop();
    EXPECT_FALSE(sink.connected());
}

TEST(ReceivingThread, NamedPipeWaitsForItsClientAndStopEndsTheWaitWithoutAFailure) {
    qv::PipeServer pipe;
    ASSERT_TRUE(pipe.create("\\PIPE\\QUORVANE\\P0000305").ok());
    qv::ConnectionSink sink;
    MessageCollector received;
    int failures = 0;
    qv::ReceivingThread receiver(sink, received.handler());
    receiver.startNamedPipe(pipe, [&failures](const qv::Status&) { ++failures; });
    // A short wait gives the thread time to sit waiting for its client.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(receiver.finished());
    EXPECT_FALSE(sink.connected()) << "nothing to send on before the client comes";
    // With no client connected the sink drops the message and returns at once.
    sink.send(qv::makeEmptyMessage(qv::MSG_CLOSE));  // dropped, not blocked

    // stop() ends the wait for a client: the receiver is finished right after, and the failure
    // callback never ran.
    receiver.stop();
    EXPECT_TRUE(receiver.finished());
    EXPECT_EQ(failures, 0);
}

TEST(ReceivingThread, NamedPipeServesTheClientThatOpensIt) {
    qv::PipeServer pipe;
    ASSERT_TRUE(pipe.create("\\PIPE\\QUORVANE\\P0000306").ok());
    qv::ConnectionSink sink;
    MessageCollector received;
    qv::ReceivingThread receiver(sink, received.handler());
    // No failure callback is given here.
    receiver.startNamedPipe(pipe, nullptr);

    qv::UniqueFd client = qv::openPipe("\\PIPE\\QUORVANE\\P0000306");
    ASSERT_TRUE(client.valid());
    ASSERT_TRUE(qv::MessageSender(client.get()).send(qv::makeBareTextMessage(qv::MSG_OPEN, "Title", 1)));
    ASSERT_TRUE(eventually([&] { return received.count() == 1; }));
    EXPECT_EQ(received.messages()[0].text(), "Title");
    EXPECT_EQ(received.messages()[0].header.param16, 1);
    // The sink becomes connected only once a client has opened the pipe.
    ASSERT_TRUE(eventually([&] { return sink.connected(); }));

    client.reset();
    EXPECT_TRUE(eventually([&] { return receiver.finished(); }));
}

}  // namespace
}  // namespace qvtest
