// The program qvagent as a process: it starts its AutoStart service, hands a raw
// client's request to the program $QUORVANE_CONN_PROGRAM names, ends cleanly on
// SIGTERM releasing the shared heap, and the connection programs it started go on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "agent/agent_config.h"
#include "agent/pipe_listener.h"
#include "agent_test_support.h"
#include "child_process.h"
#include "platform/runtime_paths.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"
#include "test_dirs.h"

namespace qv {
namespace {

constexpr int WAIT_MS = 10000;

// Sends a request and returns the block's name from a ready reply, or "".
std::string handOff(int client) {
    if (!qvtest::writeBytes(client, qvtest::handoffRequest(HANDOFF_PIPE_REQUEST))) return {};
    const std::vector<uint8_t> header = qvtest::readBytes(client, 16, WAIT_MS);
    if (header.size() != 16 || getU32Le(header.data()) != HANDOFF_PIPE_READY) return {};
    const std::vector<uint8_t> block = qvtest::readBytes(client, CONNECTION_BLOCK_SIZE, WAIT_MS);
    if (block.size() != CONNECTION_BLOCK_SIZE) return {};
    return decodeBlock(block.data()).nameText();
}

std::string echoFrom(const std::string& pipeName) {
    UniqueFd pipe = qvtest::openPipeWithin(pipeName, WAIT_MS);
    if (!pipe || !qvtest::writeText(pipe.get(), "hello")) return {};
    const std::vector<uint8_t> answer = qvtest::readBytes(pipe.get(), 64, WAIT_MS);
    return std::string(answer.begin(), answer.end());
}

TEST(QvagentProcess, AutoStartHandsOffToTheOverrideProgramAndSigtermReleasesTheHeapButNotTheConnections) {
    AgentConfig config = defaultAgentConfig();
    config.npipeAutoStart = 1;
    ASSERT_TRUE(saveConfig(configFilePath(), config).ok());

    qvtest::ChildProcess agent;
    ASSERT_TRUE(agent.start({qvtest::binDir() + "/qvagent"},
                            {{"QUORVANE_CONN_PROGRAM", qvtest::binDir() + "/qvconn_standin"}, {"QT_QPA_PLATFORM", "offscreen"}}));
    UniqueFd client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(client) << agent.errors();
    const std::string first = handOff(client.get());
    const std::string second = handOff(client.get());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(echoFrom(first).ends_with(" hello"));

    const std::string heapPath = mapObjectName("\\SHAREMEM\\QUORVANE", false).path;
    EXPECT_TRUE(std::filesystem::exists(heapPath));
    EXPECT_EQ(agent.stop(SIGTERM), 0) << agent.errors();
    EXPECT_FALSE(std::filesystem::exists(heapPath));
    // The second connection program outlives the agent.
    EXPECT_TRUE(echoFrom(second).ends_with(" hello"));
}

}  // namespace
}  // namespace qv
