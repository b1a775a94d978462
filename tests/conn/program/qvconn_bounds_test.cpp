// A real qvconn against clients that misbehave: a second client of its pipe is told the
// pipe is busy at once, a length beyond the pipe's bound ends the connection for both
// sides, a client that stops reading can neither hold qvconn's window thread nor keep
// it from ending on SIGTERM, and floods of selections, dialogs and message boxes stay
// within qvconn's bounds and are still answered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "conn/attach.h"
#include "conn/connection_limits.h"
#include "platform/named_pipe.h"
#include "qvconn_harness.h"
#include "shared/message_codes.h"
#include "shared/message_header.h"
#include "shared/payload_fields.h"

namespace qvtest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint16_t DIALOG_ID = 1001;
constexpr uint16_t LIST_ID = 20;
// qvconn must be gone this long after SIGTERM even when its client reads nothing.
constexpr auto END_BOUND = 2000ms;
// Peak resident memory a flooded qvconn stays under. A plain build peaks near 40 MiB;
// AddressSanitizer keeps freed memory in quarantine and adds its own bookkeeping.
#if defined(__SANITIZE_ADDRESS__)
constexpr long MEMORY_BOUND_KB = 1024 * 1024;
#else
constexpr long MEMORY_BOUND_KB = 128 * 1024;
#endif

class QvconnBounds : public testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        ASSERT_TRUE(agent.start(&reason)) << reason;
        freeBefore = agent.freeBytes();
        offset = agent.createBlock(qv::KIND_NPIPE, qv::Service::NamedPipe);
        ASSERT_TRUE(qvconn.start(offset));
        ASSERT_TRUE(agent.waitReady(offset)) << "qvconn never posted readyEvent";
    }

    qv::UniqueFd openClient(qv::Status* status = nullptr) {
        return qv::openPipe(agent.block(offset).nameText(), status);
    }

    void expectClosed() {
        EXPECT_EQ(qvconn.wait(EXIT_WAIT_MS), 0);
        EXPECT_EQ(agent.sessionCount(qv::Service::NamedPipe), 0);
        EXPECT_EQ(agent.freeBytes(), freeBefore);
    }

    AgentStandIn agent;
    QvconnProcess qvconn;
    uint32_t offset = 0;
    size_t freeBefore = 0;
};

qv::Message item(const std::string& children, const std::string& type, int id, const std::string& text) {
    return qv::makeBytesMessage(qv::MSG_DLG_ITEM,
                                qv::buildFields({children, type, std::to_string(id), text, "10", "10", "150", "80", ""}));
}

TEST_F(QvconnBounds, ASecondClientOfTheConnectionPipeIsBusyAtOnce) {
    ClientEnd first(openClient(), qv::Framing::NamedPipe);
    ASSERT_TRUE(first.send(qv::makeBareTextMessage(qv::MSG_OPEN, "First", 0)));
    for (const qv::Message& message : smallDialog(DIALOG_ID)) ASSERT_TRUE(first.send(message));
    qv::Message answer;
    ASSERT_TRUE(first.receive(answer));
    EXPECT_EQ(answer.text(), "DIALOGOPENING");

    for (int attempt = 0; attempt < 3; ++attempt) {
        qv::Status status;
        const auto started = Clock::now();
        EXPECT_FALSE(openClient(&status)) << "a second client was let in";
        EXPECT_EQ(status.code, qv::PIPE_BUSY) << status.message;
        EXPECT_LT(Clock::now() - started, 1s);
    }
    // The first client is served as before.
    ASSERT_TRUE(first.send(qv::makeEmptyMessage(qv::MSG_CLOSE)));
    std::vector<qv::Message> seen;
    EXPECT_TRUE(first.receiveUntil(qv::MSG_CLOSE, seen));
    expectClosed();
}

TEST_F(QvconnBounds, APipeLengthAboveTheBoundEndsTheConnectionForBothSides) {
    ClientEnd client(openClient(), qv::Framing::NamedPipe);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Too long", 0)));
    qv::MessageHeader header;
    header.code = qv::MSG_CTL_SET;
    header.length = qv::MAX_PIPE_PAYLOAD + 1;
    const qv::HeaderBytes bytes = qv::encodeHeader(header);
    ASSERT_EQ(write(client.fd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));

    qv::Message message;
    const auto started = Clock::now();
    EXPECT_FALSE(client.receive(message, 5000));
    EXPECT_LT(Clock::now() - started, 4s) << "the client never saw the end";
    EXPECT_EQ(qvconn.wait(300), -1) << "qvconn ended with its connection";
    agent.postClose(offset);
    expectClosed();
}

// The client never reads. Rows: the echoes fit qvconn's send queue (SIGTERM must still
// end qvconn within the bound), or they overflow it (the connection ends at once and
// the client, reading at last, finds its end).
TEST_F(QvconnBounds, AClientThatNeverReadsCannotHoldQvconn) {
    ClientEnd client(openClient(), qv::Framing::NamedPipe);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Never reads", 0)));
    const std::string name(30000, 'n');
    for (int n = 0; n < 20; ++n) ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_EDIT_REQUEST, name)));
    // The window thread still works: it answers a message box the client will not read.
    ASSERT_TRUE(client.send(qv::makeTextMessage(qv::MSG_MSGBOX, "Hello\xEFOK")));
    std::this_thread::sleep_for(500ms);

    ASSERT_EQ(kill(qvconn.pid(), SIGTERM), 0);
    const auto signalled = Clock::now();
    EXPECT_EQ(qvconn.wait(EXIT_WAIT_MS), 0);
    EXPECT_LT(Clock::now() - signalled, END_BOUND + 500ms) << "qvconn waited for its client";
    EXPECT_EQ(agent.sessionCount(qv::Service::NamedPipe), 0);
    EXPECT_EQ(agent.freeBytes(), freeBefore);
}

TEST_F(QvconnBounds, AnOverflowingSendQueueEndsTheConnection) {
    ClientEnd client(openClient(), qv::Framing::NamedPipe);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Overflow", 0)));
    const std::string name(30000, 'o');
    for (int n = 0; n < 80; ++n) {
        if (!client.send(qv::makeBareTextMessage(qv::MSG_EDIT_REQUEST, name))) break;  // already ended
    }
    // Reading at last: whole echoes, then the end of the connection.
    qv::Message message;
    int echoes = 0;
    while (client.receive(message, 5000)) ++echoes;
    EXPECT_GT(echoes, 0);
    EXPECT_LT(echoes, 80);
    EXPECT_EQ(qvconn.wait(300), -1) << "qvconn ended with its connection";
    agent.postClose(offset);
    expectClosed();
}

long statusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// 100,000 each of selections, dialogs and message boxes: at most MAX_NESTED_MODALS
// dialogs and boxes run, the rest are answered "ERROR"; every selection is reported;
// qvconn's memory stays bounded and it still answers at the end.
TEST_F(QvconnBounds, FloodsOfSelectionsDialogsAndMessageBoxesStayBoundedAndAreAnswered) {
    constexpr int FLOOD = 100000;
    ClientEnd client(openClient(), qv::Framing::NamedPipe);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Flood", 0)));
    ASSERT_TRUE(client.send(qv::makeEmptyMessage(qv::MSG_DLG_BEGIN)));
    ASSERT_TRUE(client.send(item("1", "DIALOG", DIALOG_ID, "Flooded")));
    ASSERT_TRUE(client.send(item("0", "LISTBOX", LIST_ID, "\xFF")));
    ASSERT_TRUE(client.send(qv::makeEmptyMessage(qv::MSG_DLG_SHOW)));
    for (const char* text : {"One", "Two", "Three"}) {
        ASSERT_TRUE(client.send(qv::makeTextMessage(qv::MSG_CTL_SET, text, LIST_ID, DIALOG_ID)));
    }

    std::atomic<bool> done{false};
    std::map<std::string, int> counts;
    std::thread reader([&] {
        qv::Message message;
        int results = 0;
        while (results < FLOOD + 1 && client.receive(message, 60000)) {
            if (message.header.code == qv::MSG_MSGBOX_RESULT) {
                ++results;
                ++counts["result " + message.text()];
            } else if (message.header.code == qv::MSG_EVENT) {
                ++counts[message.text().substr(0, 12)];
            }
        }
        done = true;
    });
    const long rssBefore = statusKb(qvconn.pid(), "VmRSS");
    for (int n = 0; n < FLOOD; ++n) {
        ASSERT_TRUE(client.send(qv::makeTextMessage(qv::MSG_CTL_SELECT, n % 2 ? "1" : "3", LIST_ID, DIALOG_ID)));
    }
    for (int n = 0; n < FLOOD; ++n) {
        ASSERT_TRUE(client.send(qv::makeEmptyMessage(qv::MSG_DLG_BEGIN)));
        ASSERT_TRUE(client.send(item("0", "DIALOG", 2000 + n % 30000, "Nested")));
        ASSERT_TRUE(client.send(qv::makeEmptyMessage(qv::MSG_DLG_SHOW, DIALOG_ID)));
    }
    for (int n = 0; n < FLOOD; ++n) ASSERT_TRUE(client.send(qv::makeTextMessage(qv::MSG_MSGBOX, "Box\xEFOK")));
    ASSERT_TRUE(client.send(qv::makeTextMessage(qv::MSG_MSGBOX, "Still there?\xEFYESNO")));
    reader.join();
    ASSERT_TRUE(done);

    EXPECT_EQ(counts["ITEMSELECTED"], FLOOD) << "every selection is reported";
    EXPECT_EQ(counts["DIALOGOPENIN"], qv::MAX_NESTED_MODALS);  // the flooded dialog and 31 nested ones
    EXPECT_EQ(counts["ERROR"], FLOOD - (qv::MAX_NESTED_MODALS - 1));
    EXPECT_EQ(counts["result ERROR"], FLOOD + 1) << "boxes beyond the bound answer ERROR";
    const long peak = statusKb(qvconn.pid(), "VmHWM");
    const long rss = statusKb(qvconn.pid(), "VmRSS");
    std::printf("qvconn memory: VmRSS %ld kB before the flood, %ld kB after, peak VmHWM %ld kB\n", rssBefore, rss, peak);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, MEMORY_BOUND_KB);

    agent.postClose(offset);
    std::vector<qv::Message> seen;
    EXPECT_TRUE(client.receiveUntil(qv::MSG_CLOSE, seen));
    expectClosed();
}

}  // namespace
}  // namespace qvtest
