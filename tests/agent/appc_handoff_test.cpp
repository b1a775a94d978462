// The APPC listener over a real node with a CPI-C client as the REXX side opens one:
// the ready reply with qvconn's process id and the block, the failure reply for a
// qvconn that never posts and for a client beyond Max Sessions, the accept and receive
// messages with their tone, and a stop that ends the listener wherever it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "agent/agent_messages.h"
#include "appc/conversations.h"
#include "appc/return_codes.h"
#include "appc_fixture.h"
#include "platform/tone.h"

namespace qv {
namespace {

using qvtest::eventually;
using namespace std::chrono_literals;

// A stopped listener has ended well within this.
constexpr auto STOP_BOUND = 1000ms;

TEST_F(AppcService, AClientGetsTheReadyReplyWithTheConnProgramsProcessIdAndTheBlockThenTheConversationEnds) {
    startAppc();
    const qvtest::AppcReply reply = ask();
    ASSERT_EQ(reply.allocateCode, appc::CM_OK);
    ASSERT_EQ(reply.headerCode, appc::CM_OK);
    EXPECT_EQ(reply.code(), HANDOFF_APPC_READY);
    EXPECT_EQ(reply.length(), CONNECTION_BLOCK_SIZE);
    // Bytes 8 and 9, read little-endian, hold the flags and must be zero.
    EXPECT_EQ(getU16Le(reply.header.data() + 8), 0) << "flags";
    const pid_t conn = holder();
    ASSERT_GT(conn, 1);
    // Only the low 16 bits of the process id fit: for pid 70000 (0x11170) the field holds 0x1170,
    // which is 4464.
    EXPECT_EQ(reply.param16(), uint16_t(conn & 0xFFFF)) << "big-endian, the low 16 bits";

    EXPECT_EQ(reply.blockCode, appc::CM_OK);
    ASSERT_EQ(reply.block.size(), CONNECTION_BLOCK_SIZE);
    EXPECT_TRUE(hasBlockSignature(reply.block.data()));
    const ConnectionBlock block = decodeBlock(reply.block.data());
    EXPECT_EQ(block.kind, KIND_APPC);
    // The block names its session counter by offset: the start of the runtime's counters plus the
    // APPC slot.
    EXPECT_EQ(block.sessionCounter, runtime.countersOffset() + sessionCounterOffset(Service::Appc));
    // Subtracting the ready event's position within a block from its offset recovers the block's
    // own offset.
    EXPECT_EQ(reply.param32(), block.readyEvent - BLOCK_READY_EVENT_AT);  // the block's own offset
    EXPECT_EQ(block.nameText(), "") << "qvconn names the partner later";
    EXPECT_EQ(reply.endCode, appc::CM_DEALLOCATED_NORMAL) << "the agent deallocates after the block";
    EXPECT_EQ(sessions(Service::Appc), 1);

    // The listener takes the next client at once.
    const qvtest::AppcReply next = ask();
    EXPECT_EQ(next.code(), HANDOFF_APPC_READY);
    EXPECT_NE(next.param16(), reply.param16());
    // Each pass waits until childStartedAs no longer gives the killed process before asking again,
    // so no process is killed twice and every holder ends.
    for (pid_t held = holder(); held > 0; held = holder()) {
        kill(held, SIGKILL);
        ASSERT_TRUE(eventually([&] { return qvtest::childStartedAs(connProgram()) != held; }, WAIT_MS));
    }
    // The session count falls to zero only once the holding conn programs have ended.
    EXPECT_TRUE(eventually([&] { return sessions(Service::Appc) == 0; }, WAIT_MS));
    EXPECT_EQ(notes.count(AGM_SHOW_ERROR), 0);
}

TEST_F(AppcService, AtMaxSessionsAFurtherClientGetsTheFailureReplyUntilASessionEnds) {
    // With room for one session, the first client takes it and the second must be refused.
    config.appcMaxSessions = 1;
    startAppc();
    ASSERT_EQ(ask().code(), HANDOFF_APPC_READY);
    const pid_t first = holder();
    ASSERT_GT(first, 1);

    const qvtest::AppcReply refused = ask();
    EXPECT_EQ(refused.code(), HANDOFF_APPC_FAILED);
    // A refusal carries length 0 and no block, and the admitted count stays at the first client's
    // 1.
    EXPECT_EQ(refused.length(), 0u);
    EXPECT_TRUE(refused.block.empty());
    EXPECT_EQ(refused.endCode, appc::CM_DEALLOCATED_NORMAL);
    EXPECT_EQ(context.blocks->admittedSessions(Service::Appc), 1);
    EXPECT_EQ(sessions(Service::Appc), 1) << "no conn program started for the refused client";

    kill(first, SIGKILL);
    // Asking before the killed session is released would be refused again.
    ASSERT_TRUE(eventually([&] { return context.blocks->admittedSessions(Service::Appc) == 0; }, WAIT_MS));
    EXPECT_EQ(ask().code(), HANDOFF_APPC_READY) << "the session that ended made room";
    kill(holder(), SIGKILL);
}

class AppcWithAConnProgramThatNeverPosts : public AppcService {
    const char* connProgram() const override { return "qvconn_standin_silent"; }
};

TEST_F(AppcWithAConnProgramThatNeverPosts, TheClientGetsTheFailureReplyAndTheListenerGoesOn) {
    startAppc();
    const auto asked = std::chrono::steady_clock::now();
    const qvtest::AppcReply reply = ask();
    EXPECT_EQ(reply.code(), HANDOFF_APPC_FAILED);
    EXPECT_EQ(reply.length(), 0u);
    EXPECT_EQ(reply.param16(), 0);
    EXPECT_EQ(reply.param32(), 0u);
    EXPECT_TRUE(reply.block.empty());
    EXPECT_EQ(reply.endCode, appc::CM_DEALLOCATED_NORMAL);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s) << "qvconn's end cuts the wait short";
    EXPECT_EQ(sessions(Service::Appc), 0);
    EXPECT_TRUE(services->running().appc);
    EXPECT_EQ(notes.count(AGM_SHOW_ERROR), 0);
}

TEST_F(AppcService, AnAcceptThatFailsShowsTheAcceptMessageWithItsCodeSoundsTheToneAndStopsTheService) {
    const struct {
        const char* what;
        std::function<void()> happen;
        const char* message;
    } cases[] = {
        {"the program's definition deleted",
         [this] { EXPECT_EQ(appc::Conversations(node.socketPath(), WAIT_MS).deleteTp(AGENT_TP_NAME), appc::CM_OK); },
         "An APPC error occurred trying to accept the Quorvane TP (RC=9).\n"
         "Make sure that the Quorvane transaction program is properly defined to CM/2."},
        {"the node ended", [this] { node.kill(); },
         "An APPC error occurred trying to accept the Quorvane TP (RC=20).\n"
         "Make sure that the Quorvane transaction program is properly defined to CM/2."},
    };
    for (const auto& c : cases) {
        // Taken afresh for each case, so each case is judged only on what its own start and
        // failure changed.
        const size_t heapFree = runtime.heap().freeBytes();
        const int statusChanges = notes.count(AGM_STATUS_CHANGED);
        startAppc();
        clearToneLog();
        c.happen();
        ASSERT_TRUE(eventually([&] { return !services->running().appc; }, WAIT_MS)) << c.what;
        // At least two status changes after the recorded count are awaited, so the service's end
        // has been reported and not only its start.
        ASSERT_TRUE(eventually([&] { return !notes.texts(AGM_SHOW_ERROR).empty() && notes.count(AGM_STATUS_CHANGED) > statusChanges + 1; },
                               WAIT_MS));
        EXPECT_EQ(notes.texts(AGM_SHOW_ERROR).back(), c.message) << c.what;
        EXPECT_EQ(toneLog(), (std::vector<Tone>{Tone{60, 100}})) << c.what;
        // Equal free bytes show that the block made for the awaited client went back to the heap.
        EXPECT_EQ(runtime.heap().freeBytes(), heapFree) << c.what << ": the block made for the client went back";
    }
    EXPECT_EQ(notes.count(AGM_SHOW_ERROR), 2);
}

TEST_F(AppcService, AClientThatLeavesBeforeItGivesTheSendRightShowsTheReceiveMessage) {
    const size_t heapFree = runtime.heap().freeBytes();
    startAppc();
    clearToneLog();
    qvtest::ConversationId id{};
    // The client allocates and deallocates at once without ever sending, so the listener's receive
    // fails with RC=18.
    ASSERT_EQ(qvtest::allocateConversation(library.entries(), id, qvtest::AGENT_LU), appc::CM_OK);
    int32_t code = -1;
    library.entries().cmdeal(id.data(), &code);
    ASSERT_EQ(code, appc::CM_OK);

    ASSERT_TRUE(eventually([&] { return !notes.texts(AGM_SHOW_ERROR).empty(); }, WAIT_MS));
    EXPECT_EQ(notes.texts(AGM_SHOW_ERROR), std::vector<std::string>{"An APPC error occurred while receiving data (RC=18)."});
    EXPECT_TRUE(eventually([&] { return !services->running().appc; }, WAIT_MS));
    EXPECT_EQ(toneLog(), (std::vector<Tone>{Tone{60, 100}}));
    EXPECT_EQ(runtime.heap().freeBytes(), heapFree);
    // After this failure the menu still offers to start APPC again.
    EXPECT_TRUE(computeMenuState(services->running(), services->availability()).enableAppc);
}

TEST_F(AppcService, AStopEndsTheListenerWhereverItWaitsWithoutAMessageAndTheServiceStartsAgain) {
    const size_t heapFree = runtime.heap().freeBytes();
    for (const bool clientWaiting : {false, true}) {
        startAppc();
        // A client that allocates and says nothing more keeps the listener in cmrcv;
        // without one it waits in cmaccp.
        qvtest::ConversationId silent{};
        if (clientWaiting) {
            ASSERT_EQ(qvtest::allocateConversation(library.entries(), silent, qvtest::AGENT_LU), appc::CM_OK);
        }
        // The pause lets the listener reach its wait before the stop arrives.
        std::this_thread::sleep_for(300ms);
        clearToneLog();
        const auto stopping = std::chrono::steady_clock::now();
        request(SVC_STOP_APPC);
        // The stop must return within STOP_BOUND whether the listener waits in cmaccp or in cmrcv.
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, STOP_BOUND) << "client waiting: " << clientWaiting;
        EXPECT_FALSE(services->running().appc);
        EXPECT_EQ(notes.count(AGM_SHOW_ERROR), 0);
        EXPECT_TRUE(toneLog().empty());
        EXPECT_EQ(runtime.heap().freeBytes(), heapFree) << "the block made for the next client went back";
        if (clientWaiting) {
            int32_t code = -1;
            const uint8_t record[1] = {0};
            const int32_t one = 1;
            int32_t requestToSend = 0;
            // Sends are repeated until one fails, and the first failing code must be the abend
            // deallocation.
            EXPECT_TRUE(eventually([&] {
                library.entries().cmsend(silent.data(), record, &one, &requestToSend, &code);
                return code != appc::CM_OK;
            }, WAIT_MS));
            EXPECT_EQ(code, appc::CM_DEALLOCATED_ABEND) << "the waiting client learns that the agent let go";
        }
    }
    // After both rounds, a new start must serve a client normally.
    startAppc();
    EXPECT_EQ(ask().code(), HANDOFF_APPC_READY) << "the ended accepts took nothing";
    kill(holder(), SIGKILL);
}

class AppcWithAConnProgramStuckBeforeReady : public AppcService {
    const char* connProgram() const override { return "qvconn_standin_mute"; }
};

TEST_F(AppcWithAConnProgramStuckBeforeReady, AStopDuringAHandOffAnswersTheFailureAndTheBlockGoesBackWhenQvconnEnds) {
    const size_t heapFree = runtime.heap().freeBytes();
    startAppc();
    // ask runs on its own thread because it stays blocked in receive while the stop is requested.
    std::future<qvtest::AppcReply> asked = std::async(std::launch::async, [this] { return ask(); });
    // Once the stand-in runs, the hand-off waits for a post that never comes.
    ASSERT_TRUE(eventually([&] { return holder() > 0; }, WAIT_MS));
    const auto stopping = std::chrono::steady_clock::now();
    request(SVC_STOP_APPC);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, STOP_BOUND);
    EXPECT_FALSE(services->running().appc);
    // The client's failure reply arrives only after the stop.
    ASSERT_EQ(asked.wait_for(std::chrono::milliseconds(WAIT_MS)), std::future_status::ready);
    const qvtest::AppcReply reply = asked.get();
    EXPECT_EQ(reply.code(), HANDOFF_APPC_FAILED);
    EXPECT_EQ(reply.endCode, appc::CM_DEALLOCATED_NORMAL);
    EXPECT_EQ(notes.count(AGM_SHOW_ERROR), 0);

    kill(holder(), SIGKILL);
    EXPECT_TRUE(eventually([&] { return runtime.heap().freeBytes() == heapFree; }, WAIT_MS))
        << "the block stays qvconn's until it ends";
}

TEST_F(AppcService, StartingAndStoppingTheServiceManyTimesLeaksNoDescriptorAndNoThread) {
    // One round first, so that what is made once per process (the program's definition) exists.
    startAppc();
    request(SVC_STOP_APPC);
    // Baselines are taken after one full round, so the 30 rounds below must return descriptors,
    // threads and heap exactly to them.
    const int descriptors = qvtest::openDescriptorCount();
    const int threads = qvtest::threadCount();
    const size_t heapFree = runtime.heap().freeBytes();
    for (int round = 0; round < 30; ++round) {
        startAppc();
        request(SVC_STOP_APPC);
    }
    EXPECT_EQ(qvtest::openDescriptorCount(), descriptors);
    EXPECT_EQ(qvtest::threadCount(), threads);
    EXPECT_EQ(runtime.heap().freeBytes(), heapFree);
    // The fixture's node is still running after all the rounds.
    EXPECT_TRUE(node.process().running());
}

TEST_F(AppcService, ANodeThatRunsAlreadyIsUsedAndLeftRunningWhenTheAgentEnds) {
    startAppc();
    // The agent uses the fixture's node instead of starting a second one.
    EXPECT_EQ(qvtest::childStartedAs(NODE_PROGRAM_NAME), node.process().pid()) << "no second node";
    // Destroying the services ends the agent's side, yet the node keeps running and answering.
    services.reset();
    EXPECT_TRUE(node.process().running());
    EXPECT_TRUE(nodeAnswers());
}

}  // namespace
}  // namespace qv
