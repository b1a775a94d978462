// The hand-off's bounded wait: a conn program that never posts readyEvent leaves the
// client with the failure code after 30 seconds, and its block stays in the heap.
#include <gtest/gtest.h>

#include <chrono>

#include "agent/agent_messages.h"
#include "agent/pipe_listener.h"
#include "handoff_fixture.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

class SilentConnProgram : public Handoff {
    const char* connProgram() const override { return "qvconn_standin_silent"; }
};

TEST_F(SilentConnProgram, ClientGetsTheFailureCodeAfterThirtySecondsAndTheBlockStays) {
    request(SVC_START_NPIPE);
    UniqueFd client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(client);
    const size_t heapFree = runtime.heap().freeBytes();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(qvtest::writeBytes(client.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));

    const std::vector<uint8_t> header = qvtest::readBytes(client.get(), MESSAGE_HEADER_SIZE, READY_WAIT_MS + WAIT_MS);
    const auto waited = std::chrono::steady_clock::now() - began;
    ASSERT_EQ(header.size(), MESSAGE_HEADER_SIZE);
    EXPECT_EQ(getU32Le(header.data()), HANDOFF_PIPE_FAILED);
    EXPECT_EQ(getU32Be(header.data() + 4), 0u);
    EXPECT_GE(waited, std::chrono::milliseconds(READY_WAIT_MS));
    EXPECT_LT(waited, std::chrono::milliseconds(READY_WAIT_MS + 5000));
    EXPECT_TRUE(qvtest::readBytes(client.get(), 1, 200).empty());  // nothing follows the failure header
    EXPECT_LT(runtime.heap().freeBytes(), heapFree);
    EXPECT_TRUE(services->running().npipe);
}

}  // namespace
}  // namespace qv
