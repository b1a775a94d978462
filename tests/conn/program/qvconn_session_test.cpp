// qvconn as the agent starts it: attached to a block in the shared heap, serving a
// client over the named pipe and over a TCP/IP socket it inherits, and closing from
// every side (also on end signals) with MSG_CLOSE sent, the session count back down and
// the block freed.
#include <gtest/gtest.h>

#include <csignal>

#include "conn/attach.h"
#include "platform/named_pipe.h"
#include "qvconn_harness.h"
#include "shared/message_codes.h"

namespace qvtest {
namespace {

constexpr uint16_t DIALOG_ID = 1001;
// How long a qvconn whose client has gone must keep running before it is closed.
constexpr int STILL_RUNNING_MS = 500;

bool isEvent(const qv::Message& message, uint16_t id, const std::string& text) {
    return message.header.code == qv::MSG_EVENT && message.header.param16 == id && message.text() == text;
}

class QvconnSession : public testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        ASSERT_TRUE(agent.start(&reason)) << reason;
        freeBeforeBlock = agent.freeBytes();
    }

    // Starts qvconn on a new block and waits for its readyEvent.
    uint32_t startQvconn(uint16_t kind, qv::Service service, int handle = 0, const std::string& name = {}) {
        const uint32_t offset = agent.createBlock(kind, service, handle, name);
        EXPECT_TRUE(qvconn.start(offset, kind == qv::KIND_TCPIP ? handle : -1));
        EXPECT_TRUE(agent.waitReady(offset)) << "qvconn never posted readyEvent";
        EXPECT_EQ(agent.sessionCount(service), 1);
        EXPECT_TRUE(agent.sessionMarked(offset)) << "the agent could not give the count back for a qvconn that dies";
        return offset;
    }

    ClientEnd openPipeClient(uint32_t offset) {
        const std::string pipeName = agent.block(offset).nameText();
        EXPECT_EQ(pipeName, qv::connectionPipeName(qvconn.pid()));
        qv::Status status;
        qv::UniqueFd fd = qv::openPipe(pipeName, &status);
        EXPECT_TRUE(fd.valid()) << status.message;
        return ClientEnd(std::move(fd), qv::Framing::NamedPipe);
    }

    // Sends MSG_OPEN and a dialog; expects "DIALOGOPENING" for it.
    void openDialog(ClientEnd& client) {
        ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Payroll run", 0)));
        for (const qv::Message& message : smallDialog(DIALOG_ID)) ASSERT_TRUE(client.send(message));
        qv::Message answer;
        ASSERT_TRUE(client.receive(answer)) << "no answer to MSG_DLG_SHOW";
        EXPECT_TRUE(isEvent(answer, DIALOG_ID, "DIALOGOPENING")) << answer.text();
    }

    // Expects qvconn to end normally with the count down and the block back in the heap.
    void expectClosed(qv::Service service) {
        EXPECT_EQ(qvconn.wait(EXIT_WAIT_MS), 0);
        EXPECT_EQ(agent.sessionCount(service), 0);
        EXPECT_EQ(agent.freeBytes(), freeBeforeBlock);
    }

    AgentStandIn agent;
    QvconnProcess qvconn;
    size_t freeBeforeBlock = 0;
};

TEST_F(QvconnSession, NamedPipeServesADialogAndClosesWithMsgCloseWhenCloseEventIsPosted) {
    const uint32_t offset = startQvconn(qv::KIND_NPIPE, qv::Service::NamedPipe);
    ClientEnd client = openPipeClient(offset);
    openDialog(client);

    agent.postClose(offset);
    std::vector<qv::Message> seen;
    ASSERT_TRUE(client.receiveUntil(qv::MSG_CLOSE, seen)) << "no MSG_CLOSE";
    EXPECT_EQ(seen.back().header.length, 0u);
    for (const qv::Message& message : seen) EXPECT_FALSE(isEvent(message, DIALOG_ID, "DIALOGCLOSE"));
    expectClosed(qv::Service::NamedPipe);
}

TEST_F(QvconnSession, ClientsMsgCloseIsAnsweredWithMsgCloseAndEndsQvconn) {
    const uint32_t offset = startQvconn(qv::KIND_NPIPE, qv::Service::NamedPipe);
    ClientEnd client = openPipeClient(offset);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Short", 0)));
    ASSERT_TRUE(client.send(qv::makeEmptyMessage(qv::MSG_CLOSE)));
    std::vector<qv::Message> seen;
    EXPECT_TRUE(client.receiveUntil(qv::MSG_CLOSE, seen));
    expectClosed(qv::Service::NamedPipe);
}

TEST_F(QvconnSession, TcpIpServesADialogOnTheInheritedSocketAndOutlivesItsClient) {
    TcpPair pair;
    ASSERT_TRUE(connectTcpPair(pair));
    const uint32_t offset =
        startQvconn(qv::KIND_TCPIP, qv::Service::TcpIp, pair.accepted.get(), "client.example (127.0.0.1)");
    pair.accepted.reset();  // the agent's copy; qvconn has its own
    ClientEnd client(std::move(pair.client), qv::Framing::TcpIp);
    openDialog(client);

    client.close();
    EXPECT_EQ(qvconn.wait(STILL_RUNNING_MS), -1) << "qvconn ended with its client";
    EXPECT_EQ(agent.sessionCount(qv::Service::TcpIp), 1);
    agent.postClose(offset);
    expectClosed(qv::Service::TcpIp);
}

TEST_F(QvconnSession, NamedPipeClientThatDisconnectsLeavesQvconnRunningUntilClose) {
    const uint32_t offset = startQvconn(qv::KIND_NPIPE, qv::Service::NamedPipe);
    {
        ClientEnd client = openPipeClient(offset);
        ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Gone soon", 0)));
    }
    EXPECT_EQ(qvconn.wait(STILL_RUNNING_MS), -1) << "qvconn ended with its client";
    EXPECT_EQ(agent.sessionCount(qv::Service::NamedPipe), 1);
    agent.postClose(offset);
    expectClosed(qv::Service::NamedPipe);
}

TEST_F(QvconnSession, EndSignalsCloseLikeTheCloseCommand) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const uint32_t offset = startQvconn(qv::KIND_NPIPE, qv::Service::NamedPipe);
        ClientEnd client = openPipeClient(offset);
        openDialog(client);
        ASSERT_EQ(kill(qvconn.pid(), signal), 0);
        std::vector<qv::Message> seen;
        EXPECT_TRUE(client.receiveUntil(qv::MSG_CLOSE, seen)) << "no MSG_CLOSE after signal " << signal;
        expectClosed(qv::Service::NamedPipe);
    }
}

TEST_F(QvconnSession, CloseEventBeforeAnyClientCameClosesQvconn) {
    const uint32_t offset = startQvconn(qv::KIND_NPIPE, qv::Service::NamedPipe);
    agent.postClose(offset);
    expectClosed(qv::Service::NamedPipe);
}

}  // namespace
}  // namespace qvtest
