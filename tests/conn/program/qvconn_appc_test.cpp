// qvconn's APPC transport over a real node: the programs it defines for its process id
// (modulo 65536) and deletes at the end, the client's two conversations accepted in
// order with the partner's LU name kept, messages both ways as records (a 16-byte
// header, payload records of at most 4096 bytes), a payload beyond 32768 bytes dropped,
// allocates that cannot be received beeping, and real qvconn processes serving a
// dialog and an edit to a client that sets up its end as a client's receive thread
// does, outliving that client and closing with their programs gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appc/appc_module.h"
#include "appc/verb_operations.h"
#include "appc_client_end.h"
#include "conn/appc_transport.h"
#include "conn/connection_sink.h"
#include "conn/editor_command_line.h"
#include "conn/receive.h"
#include "platform/tone.h"
#include "qvconn_harness.h"
#include "shared/message_codes.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_node.h"
#include "test_waits.h"

namespace qvtest {
namespace {

using namespace std::chrono_literals;
using qv::appc::VerbOperations;
using qv::appc::WhenNodeMissing;

constexpr char LOCAL_LU[] = "NETA.WKS1";
constexpr char PROBE_PROGRAM[] = "QUORVANE.PROBE";
// ALLOCATE's allocation error as stored (the partner program is not defined).
constexpr uint16_t STORED_ALLOCATION_ERROR = 0x0300;
constexpr uint16_t DIALOG_ID = 1001;
// How long a qvconn whose client has gone must keep running before it is closed.
constexpr int STILL_RUNNING_MS = 500;

// One node for the test process, in its own runtime and config directories, where the
// qvconn processes it starts find it too; it runs until the process ends, so the
// library's connection to it stays good across the tests.
struct ProcessNode {
    TestNode node;
    bool started = false;
    qv::appc::AppcModule library;

    ProcessNode() {
        setenv("QUORVANE_APPC_LIBRARY", (binDir() + "/libqvappc.so").c_str(), 1);
        started = node.startInOwnDirectories(nodeConfig(LOCAL_LU));
        library.load();
    }
};

ProcessNode& processNode() {
    static ProcessNode node;
    return node;
}

class QvconnAppc : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(processNode().started) << "the node did not start";
        ASSERT_TRUE(library().loaded()) << library().error();
        qv::clearToneLog();
    }

    static const qv::appc::AppcModule& library() { return processNode().library; }

    // A client program's allocate to `program` at this node: the stored return code.
    static uint16_t allocationTo(const std::string& program) {
        VerbOperations verbs(library().entries(), WhenNodeMissing::Fail);
        qv::appc::ProgramId probe{};
        if (const uint16_t code = verbs.startTp(PROBE_PROGRAM, probe)) return code;
        uint32_t conversation = 0;
        const uint16_t code = verbs.allocate(probe, "#INTER", program, LOCAL_LU, conversation);
        verbs.tpEnded(probe);
        return code;
    }
};

// qvconn's side in this process: the transport, the sink and the receiving thread on it.
struct AppcServer {
    qv::AppcTransport appc;
    qv::ConnectionSink sink;
    MessageCollector received;
    qv::ReceivingThread receiver{sink, received.handler()};

    // Defines the programs for `number` and starts waiting for the client.
    bool start(unsigned long number, std::function<void(const std::string&)> partnerNamed = nullptr) {
        if (!appc.open(number).empty()) return false;
        receiver.startAppc(appc, std::move(partnerNamed));
        return true;
    }
};

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + 1);
    return bytes;
}

TEST_F(QvconnAppc, ProgramsAreNamedWithTheProcessIdModulo65536AndDeletedWhenClosed) {
    qv::AppcTransport appc;
    ASSERT_EQ(appc.open(70000), "");
    EXPECT_EQ(appc.sendName(), "QUORVANE.4464.SEND");
    EXPECT_EQ(appc.receiveName(), "QUORVANE.4464.RECV");
    EXPECT_EQ(allocationTo("QUORVANE.4464.SEND"), 0);
    EXPECT_EQ(allocationTo("QUORVANE.4464.RECV"), 0);

    appc.close();
    EXPECT_EQ(allocationTo("QUORVANE.4464.SEND"), STORED_ALLOCATION_ERROR);
    EXPECT_EQ(allocationTo("QUORVANE.4464.RECV"), STORED_ALLOCATION_ERROR);
}

TEST_F(QvconnAppc, ReceivingThreadServesTheClientWithWholeMessagesAsRecords) {
    std::mutex partnerLock;
    std::string partner;
    AppcServer server;
    ASSERT_TRUE(server.start(301, [&](const std::string& lu) {
        std::lock_guard<std::mutex> hold(partnerLock);
        partner = lu;
    }));
    AppcClientEnd client(library().entries());
    ASSERT_EQ(client.open(301, LOCAL_LU), 0);

    // Enough messages to cross the pacing pauses, in order.
    for (uint16_t n = 1; n <= 60; ++n) ASSERT_TRUE(client.send(qv::makeTextMessage(qv::MSG_CTL_SET, "item", n, 7)));
    // A payload of 10000 bytes; one announced beyond 32768, whose records are dropped;
    // then a message that must still be found.
    const std::vector<uint8_t> large = pattern(10000);
    ASSERT_TRUE(client.send(qv::makeBytesMessage(qv::MSG_CTL_SET, large, 61)));
    qv::MessageHeader oversize;
    oversize.code = qv::MSG_CTL_SET;
    oversize.length = 40000;
    oversize.param16 = 62;
    const qv::HeaderBytes header = qv::encodeHeader(oversize);
    ASSERT_TRUE(client.sendRecord(std::vector<uint8_t>(header.begin(), header.end())));
    for (int piece = 0; piece < 10; ++piece) ASSERT_TRUE(client.sendRecord(std::vector<uint8_t>(4000, 'x')));
    ASSERT_TRUE(client.send(qv::makeTextMessage(qv::MSG_CTL_SET, "after", 63)));

    ASSERT_TRUE(eventually([&] { return server.received.count() == 63; }, 10000)) << server.received.count();
    const std::vector<qv::Message> messages = server.received.messages();
    for (uint16_t n = 1; n <= 60; ++n) {
        EXPECT_EQ(messages[n - 1].header.param16, n);
        EXPECT_EQ(messages[n - 1].text(), "item");
    }
    std::vector<uint8_t> largeWithSpare = large;
    largeWithSpare.push_back(0);
    EXPECT_EQ(messages[60].payload, largeWithSpare);
    EXPECT_EQ(messages[61].header.length, 40000u);
    EXPECT_TRUE(messages[61].payload.empty());
    EXPECT_EQ(messages[62].text(), "after");
    {
        std::lock_guard<std::mutex> hold(partnerLock);
        EXPECT_EQ(partner, LOCAL_LU);
    }

    // The other way: a 16-byte header record, then records of 4096, 4096 and 1808 bytes.
    ASSERT_TRUE(server.sink.connected());
    server.sink.send(qv::makeBytesMessage(qv::MSG_EVENT, large, 9, 0x01020304));
    server.sink.send(qv::makeEmptyMessage(qv::MSG_CLOSE));
    AppcReceived event;
    ASSERT_TRUE(client.receive(event));
    EXPECT_EQ(event.records, (std::vector<uint16_t>{16, 4096, 4096, 1808}));
    EXPECT_EQ(event.message.header.param16, 9);
    EXPECT_EQ(event.message.header.param32, 0x01020304u);
    EXPECT_EQ(event.message.payload, largeWithSpare);
    AppcReceived close;
    ASSERT_TRUE(client.receive(close));
    EXPECT_EQ(close.records, (std::vector<uint16_t>{16}));
    EXPECT_EQ(close.message.header.code, qv::MSG_CLOSE);

    // The client going away ends the thread; stopping it deletes the programs.
    client.close();
    EXPECT_TRUE(eventually([&] { return server.receiver.finished(); }));
    server.receiver.stop();
    EXPECT_EQ(allocationTo(server.appc.sendName()), STORED_ALLOCATION_ERROR);
    EXPECT_TRUE(qv::toneLog().empty());
}

// A client that sends an empty record where payload is due breaks the framing: the
// receiving thread ends instead of waiting for bytes that never come.
TEST_F(QvconnAppc, AnEmptyPayloadRecordEndsTheReceivingThread) {
    AppcServer server;
    ASSERT_TRUE(server.start(302));
    AppcClientEnd client(library().entries());
    ASSERT_EQ(client.open(302, LOCAL_LU), 0);
    qv::MessageHeader announced;
    announced.code = qv::MSG_CTL_SET;
    announced.length = 100;
    const qv::HeaderBytes header = qv::encodeHeader(announced);
    ASSERT_TRUE(client.sendRecord(std::vector<uint8_t>(header.begin(), header.end())));
    ASSERT_TRUE(client.sendRecord({}));
    EXPECT_TRUE(eventually([&] { return server.receiver.finished(); }, 5000));
    EXPECT_EQ(server.received.count(), 0u);
    client.close();
    server.receiver.stop();
}

TEST_F(QvconnAppc, StopWhileWaitingForTheClientEndsTheWaitQuietly) {
    AppcServer server;
    ASSERT_TRUE(server.start(302));
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(server.receiver.finished());

    const auto started = std::chrono::steady_clock::now();
    server.receiver.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_TRUE(server.receiver.finished());
    EXPECT_EQ(allocationTo(server.appc.receiveName()), STORED_ALLOCATION_ERROR);
    EXPECT_TRUE(qv::toneLog().empty()) << "stopping is no failed allocate";
}

TEST_F(QvconnAppc, AllocatesThatCannotBeReceivedBeepAndTheThreadEnds) {
    AppcServer server;
    ASSERT_TRUE(server.start(303));
    // Another program deletes the definitions while the thread waits for the client.
    VerbOperations(library().entries(), WhenNodeMissing::Fail)
        .deleteTpPair(server.appc.sendName(), server.appc.receiveName());

    EXPECT_TRUE(eventually([&] { return server.receiver.finished(); }));
    EXPECT_EQ(qv::toneLog(), (std::vector<qv::Tone>{{60, 200}, {60, 200}}));
    EXPECT_FALSE(server.sink.connected());
    EXPECT_EQ(server.received.count(), 0u);
}

// A real qvconn on an APPC block, as the agent starts it, with the editor stand-in in
// the editor's place.
class QvconnAppcProcess : public QvconnAppc {
protected:
    void SetUp() override {
        QvconnAppc::SetUp();
        standInDir = makeScratchDir("appc-edit");
        setenv("QV_STAND_IN_DIR", standInDir.c_str(), 1);
        setenv("QUORVANE_EDITOR_PROGRAM", QV_EDITOR_STAND_IN, 1);
        std::string reason;
        ASSERT_TRUE(agent.start(&reason)) << reason;
        freeBeforeBlock = agent.freeBytes();
        offset = agent.createBlock(qv::KIND_APPC, qv::Service::Appc);
        ASSERT_TRUE(qvconn.start(offset));
        ASSERT_TRUE(agent.waitReady(offset)) << "qvconn never posted readyEvent";
        EXPECT_EQ(agent.sessionCount(qv::Service::Appc), 1);
        EXPECT_EQ(agent.block(offset).nameText(), "") << "no partner before the client comes";
        programNumber = std::to_string(unsigned(qvconn.pid()) % 65536);
    }

    // Expects qvconn to end normally with the count down, the block back in the heap
    // and its programs deleted from the node.
    void expectClosed() {
        EXPECT_EQ(qvconn.wait(EXIT_WAIT_MS), 0);
        EXPECT_EQ(agent.sessionCount(qv::Service::Appc), 0);
        EXPECT_EQ(agent.freeBytes(), freeBeforeBlock);
        EXPECT_EQ(allocationTo("QUORVANE." + programNumber + ".SEND"), STORED_ALLOCATION_ERROR);
        EXPECT_EQ(allocationTo("QUORVANE." + programNumber + ".RECV"), STORED_ALLOCATION_ERROR);
    }

    std::string standInDir;
    AgentStandIn agent;
    QvconnProcess qvconn;
    size_t freeBeforeBlock = 0;
    uint32_t offset = 0;
    std::string programNumber;
};

TEST_F(QvconnAppcProcess, ServesADialogNamesItsPartnerAndOutlivesItsClient) {
    AppcClientEnd client(library().entries());
    ASSERT_EQ(client.open(unsigned(qvconn.pid()), LOCAL_LU), 0);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Payroll run", 0)));
    for (const qv::Message& message : smallDialog(DIALOG_ID)) ASSERT_TRUE(client.send(message));
    qv::Message answer;
    ASSERT_TRUE(client.receive(answer)) << "no answer to MSG_DLG_SHOW";
    EXPECT_EQ(answer.header.code, qv::MSG_EVENT);
    EXPECT_EQ(answer.header.param16, DIALOG_ID);
    EXPECT_EQ(answer.text(), "DIALOGOPENING");
    EXPECT_EQ(agent.block(offset).nameText(), LOCAL_LU) << "the partner's LU name, for the information box";

    client.close();
    EXPECT_EQ(qvconn.wait(STILL_RUNNING_MS), -1) << "qvconn ended with its client";
    EXPECT_EQ(agent.sessionCount(qv::Service::Appc), 1);
    agent.postClose(offset);
    expectClosed();
}

TEST_F(QvconnAppcProcess, RelaysAnEditTitledWithThePartnerAndClosesWithMsgClose) {
    const uint32_t cookie = 131072;
    const std::string key = standInDir + "/F0131.072";
    // The stand-in saves one record (00 00 00 03 "bye") and waits for both outcomes.
    writeFileBytes(key + ".script", "save 00000003627965\noutcomes 2\n");

    AppcClientEnd client(library().entries());
    ASSERT_EQ(client.open(unsigned(qvconn.pid()), LOCAL_LU), 0);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Edit test", 0)));
    ASSERT_TRUE(editWithOneSave(client, cookie));
    EXPECT_EQ(readFileBytes(key + ".argv"),
              "'Edit\n-\nt.txt\n[WKS1]'\n/L:V4\n" + qv::editorPipeName(qvconn.pid(), cookie) + "\n");

    agent.postClose(offset);
    std::vector<qv::Message> seen;
    EXPECT_TRUE(client.receiveUntil(qv::MSG_CLOSE, seen)) << "no MSG_CLOSE";
    EXPECT_TRUE(eventually([&] { return client.ended(); })) << "the conversations stayed after qvconn closed";
    expectClosed();
}

}  // namespace
}  // namespace qvtest
