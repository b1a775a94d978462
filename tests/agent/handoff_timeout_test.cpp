// The hand-off's bounded wait: a conn program that lives but never posts readyEvent
// leaves the client with the failure code after 30 seconds; its block stays in the
// heap while it lives and is taken back once it is killed.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "agent/agent_messages.h"
#include "agent/pipe_listener.h"
#include "handoff_fixture.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

class MuteConnProgram : public Handoff {
    const char* connProgram() const override { return "qvconn_standin_mute"; }
};

TEST_F(MuteConnProgram, ClientGetsTheFailureCodeAfterThirtySecondsAndTheBlockStaysUntilTheProgramEnds) {
    const PipeRequest sent = sendPipeRequest();
    ASSERT_TRUE(sent.client);
    const int client = sent.client.get();

    const std::vector<uint8_t> header = qvtest::readBytes(client, MESSAGE_HEADER_SIZE, READY_WAIT_MS + WAIT_MS);
    const auto waited = std::chrono::steady_clock::now() - sent.sentAt;
    ASSERT_EQ(header.size(), MESSAGE_HEADER_SIZE);
    EXPECT_EQ(getU32Le(header.data()), HANDOFF_PIPE_FAILED);
    EXPECT_EQ(getU32Be(header.data() + 4), 0u);
    EXPECT_GE(waited, std::chrono::milliseconds(READY_WAIT_MS));
    EXPECT_LT(waited, std::chrono::milliseconds(READY_WAIT_MS + 5000));
    EXPECT_TRUE(qvtest::readBytes(client, 1, 200).empty());  // nothing follows the failure header
    EXPECT_LT(runtime.heap().freeBytes(), sent.heapFreeBefore);
    EXPECT_TRUE(services->running().npipe);

    const std::vector<pid_t> mute = qvtest::childProcesses();
    ASSERT_EQ(mute.size(), 1u);
    ASSERT_EQ(kill(mute.front(), SIGKILL), 0);
    EXPECT_TRUE(qvtest::eventually([&] { return runtime.heap().freeBytes() == sent.heapFreeBefore; }, 1000));
}

}  // namespace
}  // namespace qv
