// Capacity that is never lost: the block ledger takes back the block of a qvconn that
// ended without giving it back, lowers the session count it left raised, and by the
// generation beside each block never touches a block made later at the same offset.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent/block_ledger.h"
#include "agent/tcpip_listener.h"
#include "handoff_fixture.h"
#include "platform/event_semaphore.h"

namespace qv {
namespace {

using qvtest::eventually;

// Tests the ledger alone: an opened AgentRuntime whose heap holds the blocks and the per-service
// session counters, with no service thread.
class Ledger : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(runtime.open(), 0); }
    // Points at a service's 2-byte session counter, found at countersOffset plus that service's
    // offset within the counters.
    uint8_t* counter(Service service) {
        return runtime.heap().at(runtime.countersOffset() + uint32_t(sessionCounterOffset(service)), 2);
    }
    // Posts the block's ready event in place in the heap, as a qvconn does once it is ready.
    void postReady(const BlockTicket& block) {
        EventSemaphore(reinterpret_cast<uint32_t*>(runtime.heap().at(block.offset + uint32_t(BLOCK_READY_EVENT_AT), 4))).post();
    }
    // What qvconn does with its session count and its block's session mark.
    uint8_t* sessionMark(const BlockTicket& block) { return runtime.heap().at(block.offset + uint32_t(BLOCK_SESSION_MARK_AT), 4); }
    // These raise or lower the service counter together with the block's session mark. That
    // pairing is what lets reclaim tell whether a dead qvconn still counted a session.
    void countSession(const BlockTicket& block) { countBlockSession(counter(block.service), sessionMark(block)); }
    void uncountSession(const BlockTicket& block) { uncountBlockSession(counter(block.service), sessionMark(block)); }

    AgentRuntime runtime;
};

TEST_F(Ledger, AReclaimedBlockGivesBackItsBytesAndLowersTheCountOnlyOfAQvconnThatStillCounted) {
    BlockLedger ledger(runtime.heap(), runtime.countersOffset());
    // The point at which the owning qvconn died. Only CountedBeforeReady and CountedAndReady leave
    // its count raised, so only those should be lowered by reclaim.
    enum class Died { BeforeCounting, CountedBeforeReady, CountedAndReady, AfterEndingItsSession };
    struct Case {
        Service service;
        uint16_t kind;
        Died died;  // where the qvconn was killed
    };
    for (const Case& c : {Case{Service::NamedPipe, KIND_NPIPE, Died::CountedAndReady}, Case{Service::TcpIp, KIND_TCPIP, Died::CountedAndReady},
                          Case{Service::NamedPipe, KIND_NPIPE, Died::BeforeCounting},
                          Case{Service::TcpIp, KIND_TCPIP, Died::CountedBeforeReady},
                          Case{Service::NamedPipe, KIND_NPIPE, Died::AfterEndingItsSession}}) {
        // A reclaim that gives back exactly the block's allocation must return the heap to this
        // figure.
        const size_t freeBefore = runtime.heap().freeBytes();
        // Handle 7 and the name "peer" are stored in the block. The ready and close events are
        // stored as heap offsets inside the block itself, as the checks below confirm.
        const std::optional<BlockTicket> block = ledger.create(c.kind, c.service, 7, "peer");
        ASSERT_TRUE(block);
        EXPECT_EQ(block->service, c.service);
        uint8_t bytes[CONNECTION_BLOCK_SIZE];
        ASSERT_TRUE(ledger.read(*block, bytes));
        const ConnectionBlock made = decodeBlock(bytes);
        EXPECT_TRUE(hasBlockSignature(bytes));
        EXPECT_EQ(made.kind, c.kind);
        EXPECT_EQ(made.handle, 7);
        EXPECT_EQ(made.nameText(), "peer");
        EXPECT_EQ(made.readyEvent, block->offset + BLOCK_READY_EVENT_AT);
        EXPECT_EQ(made.closeEvent, block->offset + BLOCK_CLOSE_EVENT_AT);

        // Another connection of the service stays counted throughout.
        incrementSessionCount(counter(c.service));
        // These steps reproduce each point of death. For AfterEndingItsSession the qvconn has
        // already lowered its own count, so reclaim must not lower it again.
        if (c.died != Died::BeforeCounting) countSession(*block);
        if (c.died == Died::CountedAndReady || c.died == Died::AfterEndingItsSession) postReady(*block);
        if (c.died == Died::AfterEndingItsSession) uncountSession(*block);  // closed, not yet freed
        EXPECT_TRUE(ledger.reclaim(*block));
        EXPECT_EQ(runtime.heap().freeBytes(), freeBefore);
        // 1 is the other connection's count. Where the qvconn counted, reclaim took 2 down to 1;
        // where it never counted or had uncounted, the count stayed at 1.
        EXPECT_EQ(readSessionCount(counter(c.service)), 1);
        // A second reclaim of the same ticket fails and changes nothing.
        EXPECT_FALSE(ledger.reclaim(*block)) << "a block is never freed twice";
        EXPECT_EQ(readSessionCount(counter(c.service)), 1);
        // After reclaim the ticket no longer reads the block.
        EXPECT_FALSE(ledger.read(*block, bytes));
        // The extra count is undone so the next case starts from zero.
        decrementSessionCount(counter(c.service));
    }
}

TEST_F(Ledger, ABlockGivenBackAndMadeAgainAtTheSameOffsetIsNeitherReadNorFreedByTheOldTicket) {
    BlockLedger ledger(runtime.heap(), runtime.countersOffset());
    const std::optional<BlockTicket> old = ledger.create(KIND_NPIPE, Service::NamedPipe);
    ASSERT_TRUE(old);
    countSession(*old);
    postReady(*old);
    // qvconn gives its block back as it ends; the next block lands at the same place.
    runtime.heap().free(old->offset);
    const std::optional<BlockTicket> reused = ledger.create(KIND_TCPIP, Service::TcpIp);
    ASSERT_TRUE(reused);
    // The test relies on the heap reusing the freed offset; only the generation now tells the two
    // tickets apart.
    ASSERT_EQ(reused->offset, old->offset);
    EXPECT_NE(reused->generation, old->generation);
    countSession(*reused);
    postReady(*reused);  // the new qvconn is ready: the old hand-off must not take it for its own

    uint8_t bytes[CONNECTION_BLOCK_SIZE];
    // The old ticket neither reads nor frees the new block, even though the offset matches and the
    // new block is counted and ready.
    EXPECT_FALSE(ledger.read(*old, bytes));
    const size_t freeWithReused = runtime.heap().freeBytes();
    EXPECT_FALSE(ledger.reclaim(*old));
    EXPECT_EQ(runtime.heap().freeBytes(), freeWithReused);
    // The count the old block raised stays at 1, because the failed reclaim lowered nothing.
    EXPECT_EQ(readSessionCount(counter(Service::NamedPipe)), 1) << "the old qvconn lowered its count itself";
    ASSERT_TRUE(ledger.read(*reused, bytes));
    EXPECT_EQ(decodeBlock(bytes).kind, KIND_TCPIP);

    // An allocation of another kind at that offset is not a block of the ledger's either.
    runtime.heap().free(reused->offset);
    // A plain allocation of the same size lands at that offset. The ledger did not make it, so
    // neither ticket frees it.
    const std::optional<uint32_t> other = runtime.heap().allocate(BLOCK_ALLOCATION_SIZE);
    ASSERT_EQ(other, reused->offset);
    const size_t freeWithOther = runtime.heap().freeBytes();
    EXPECT_FALSE(ledger.reclaim(*reused));
    EXPECT_FALSE(ledger.reclaim(*old));
    EXPECT_EQ(runtime.heap().freeBytes(), freeWithOther);
}

TEST_F(Ledger, AClosedLedgerMakesAndReclaimsNothing) {
    BlockLedger ledger(runtime.heap(), runtime.countersOffset());
    const std::optional<BlockTicket> block = ledger.create(KIND_NPIPE, Service::NamedPipe);
    ASSERT_TRUE(block);
    // After close, create returns nothing, and existing tickets neither read nor reclaim, so the
    // block stays allocated.
    ledger.close();
    const size_t freeBefore = runtime.heap().freeBytes();
    EXPECT_FALSE(ledger.create(KIND_NPIPE, Service::NamedPipe));
    EXPECT_FALSE(ledger.reclaim(*block));
    uint8_t bytes[CONNECTION_BLOCK_SIZE];
    EXPECT_FALSE(ledger.read(*block, bytes));
    EXPECT_EQ(runtime.heap().freeBytes(), freeBefore);
}

TEST_F(HoldingConnProgram, KilledConnProgramsGiveBackTheirBlocksAndSessionsWithinASecondAndHandOffsGoOn) {
    constexpr int PIPE_CONNECTIONS = 50;
    constexpr int TCPIP_CONNECTIONS = 10;
    // The baseline is taken before any service starts, because the TCP/IP listener allocates
    // records of its own and gives them back when it stops.
    const size_t heapFreeAtStart = runtime.heap().freeBytes();
    const uint16_t port = qvtest::freeTcpPort();
    request(SVC_START_NPIPE);
    startTcpip(port);

    std::vector<pid_t> held;
    // One pipe client carries all 50 requests in turn; each reply's block names the process
    // holding that connection.
    UniqueFd pipeClient = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(pipeClient);
    for (int i = 0; i < PIPE_CONNECTIONS; ++i) {
        ASSERT_TRUE(qvtest::writeBytes(pipeClient.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
        const Reply reply = readReply(pipeClient.get());
        ASSERT_EQ(reply.code, HANDOFF_PIPE_READY) << "connection " << i;
        // heldBy takes the pid from the pipe name for named-pipe blocks; the socket argument is
        // unused then, hence -1.
        held.push_back(heldBy(reply, -1));
    }
    std::vector<UniqueFd> tcpClients;
    for (int i = 0; i < TCPIP_CONNECTIONS; ++i) {
        // Each TCP/IP client is itself the handed-off connection, so heldBy asks the holder for
        // its pid over it.
        tcpClients.push_back(qvtest::connectTcpWithin(port, WAIT_MS));
        ASSERT_TRUE(tcpClients.back());
        const Reply reply = readReply(tcpClients.back().get());
        ASSERT_EQ(reply.code, HANDOFF_TCPIP_READY) << "connection " << i;
        held.push_back(heldBy(reply, tcpClients.back().get()));
    }
    EXPECT_EQ(sessions(Service::NamedPipe), PIPE_CONNECTIONS);
    EXPECT_EQ(sessions(Service::TcpIp), TCPIP_CONNECTIONS);
    // The TCP/IP listener gives back its record and its waiting block as it stops.
    request(SVC_STOP_TCPIP);
    // Even after TCP/IP gave back its own allocations, the sixty held blocks keep free space lower
    // than the start by more than 60 × BLOCK_ALLOCATION_SIZE.
    EXPECT_LT(runtime.heap().freeBytes(), heapFreeAtStart - (PIPE_CONNECTIONS + TCPIP_CONNECTIONS) * BLOCK_ALLOCATION_SIZE);

    // SIGKILL gives no holder a chance to free its block or lower its count. The agent must
    // reclaim all of them within 1000 ms.
    for (const pid_t pid : held) {
        ASSERT_GT(pid, 1);
        ASSERT_EQ(kill(pid, SIGKILL), 0);
    }
    // The heap must return exactly to its starting free bytes.
    EXPECT_TRUE(eventually([&] { return runtime.heap().freeBytes() == heapFreeAtStart; }, 1000))
        << runtime.heap().freeBytes() << " bytes free, " << heapFreeAtStart << " at the start";
    EXPECT_TRUE(eventually([&] { return sessions(Service::NamedPipe) == 0 && sessions(Service::TcpIp) == 0; }, 1000));

    // New hand-offs on both services succeed and are counted.
    ASSERT_TRUE(qvtest::writeBytes(pipeClient.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
    const Reply again = readReply(pipeClient.get());
    ASSERT_EQ(again.code, HANDOFF_PIPE_READY);
    const pid_t pipeHolder = heldBy(again, -1);
    // TCP/IP is started again on the same port to show that hand-offs go on after reclaim.
    startTcpip(port);
    UniqueFd tcpAgain = qvtest::connectTcpWithin(port, WAIT_MS);
    const Reply tcpReply = readReply(tcpAgain.get());
    ASSERT_EQ(tcpReply.code, HANDOFF_TCPIP_READY);
    const pid_t tcpHolder = heldBy(tcpReply, tcpAgain.get());
    EXPECT_EQ(sessions(Service::NamedPipe), 1);
    EXPECT_EQ(sessions(Service::TcpIp), 1);
    ASSERT_GT(pipeHolder, 1);
    ASSERT_GT(tcpHolder, 1);
    // These two holders are killed as well, so both counts are back at 0 before teardown.
    kill(pipeHolder, SIGKILL);
    kill(tcpHolder, SIGKILL);
    EXPECT_TRUE(eventually([&] { return sessions(Service::NamedPipe) == 0 && sessions(Service::TcpIp) == 0; }, 1000));
}

// Uses a conn program that ends without posting its ready event.
class SilentConnProgram : public Handoff {
    const char* connProgram() const override { return "qvconn_standin_silent"; }
};

TEST_F(SilentConnProgram, AConnProgramThatEndsWithoutPostingIsAnsweredAtOnceAndItsBlockTakenBack) {
    const PipeRequest sent = sendPipeRequest();
    ASSERT_TRUE(sent.client);
    const Reply reply = readReply(sent.client.get());
    // The failure reply carries no block and arrives well within five seconds of the request.
    EXPECT_EQ(reply.code, HANDOFF_PIPE_FAILED);
    EXPECT_TRUE(reply.block.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - sent.sentAt, std::chrono::seconds(5));
    // The block comes back and no session stays counted, while the named-pipe service keeps
    // running.
    EXPECT_TRUE(eventually([&] { return runtime.heap().freeBytes() == sent.heapFreeBefore; }, 1000));
    EXPECT_EQ(sessions(Service::NamedPipe), 0);
    EXPECT_TRUE(services->running().npipe);
}

}  // namespace
}  // namespace qv
