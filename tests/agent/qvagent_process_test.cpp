// The program qvagent as a process: it starts its AutoStart service, hands a raw
// client's request to the program $QUORVANE_CONN_PROGRAM names, ends cleanly on
// SIGTERM releasing the shared heap, and the connection programs it started go on.
// With APPC it loads libqvappc.so from beside itself, starts the node, hands off to a
// CPI-C client and ends the node it started.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "agent/agent_config.h"
#include "agent/appc_listener.h"
#include "agent/pipe_listener.h"
#include "agent_test_support.h"
#include "appc/node_socket.h"
#include "appc/return_codes.h"
#include "appc_client.h"
#include "child_process.h"
#include "platform/runtime_paths.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"
#include "test_dirs.h"
#include "test_node.h"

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

TEST(QvagentProcess, AppcAutoStartStartsTheNodeHandsOffOverCpicAndSigtermEndsTheNodeItStarted) {
    const std::string nodeConfig = userConfigFile("QVAPPC.CFG");
    std::filesystem::create_directories(std::filesystem::path(nodeConfig).parent_path());
    std::ofstream(nodeConfig) << qvtest::nodeConfig(qvtest::AGENT_LU);
    AgentConfig config = defaultAgentConfig();
    config.appcAutoStart = 1;
    ASSERT_TRUE(saveConfig(configFilePath(), config).ok());

    qvtest::ChildProcess agent;
    ASSERT_TRUE(agent.start({qvtest::binDir() + "/qvagent"}, {{"QUORVANE_CONN_PROGRAM", qvtest::binDir() + "/qvconn_standin_holding"},
                                                            {"QT_QPA_PLATFORM", "offscreen"}}));
    const std::string socket = mapObjectName(appc::NODE_PIPE_NAME, false).path;
    ASSERT_TRUE(qvtest::eventually([&] { return qvtest::unixSocketListens(socket); }, WAIT_MS)) << agent.errors();
    const pid_t node = qvtest::childStartedAs("qvappcd", agent.pid());
    ASSERT_GT(node, 1);

    appc::AppcModule library;
    ASSERT_TRUE(loadAppcLibrary(library));
    qvtest::AppcReply reply;
    // The node serves a moment before the agent has defined its program there.
    ASSERT_TRUE(qvtest::eventually([&] {
        reply = qvtest::askForConnection(library.entries(), qvtest::AGENT_LU, WAIT_MS);
        return reply.allocateCode != appc::CM_TPN_NOT_RECOGNIZED;
    }, WAIT_MS));
    ASSERT_EQ(reply.code(), HANDOFF_APPC_READY) << agent.errors();
    ASSERT_EQ(reply.block.size(), CONNECTION_BLOCK_SIZE);
    EXPECT_EQ(decodeBlock(reply.block.data()).kind, KIND_APPC);
    const pid_t conn = qvtest::childStartedAs("qvconn_standin_holding", agent.pid());
    ASSERT_GT(conn, 1);
    EXPECT_EQ(reply.param16(), uint16_t(conn & 0xFFFF));

    EXPECT_EQ(agent.stop(SIGTERM), 0) << agent.errors();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the node it started ended and gave its pipe up";
    EXPECT_NE(kill(node, 0), 0);
    EXPECT_EQ(kill(conn, 0), 0) << "the connection program outlives the agent";
    kill(conn, SIGKILL);
}

}  // namespace
}  // namespace qv
