// The agent's runtime, a service thread and recorded notifications for hand-off
// tests, with the conn program replaced by a stand-in built beside the tests (one that
// holds its connection until killed, for tests that keep sessions open). APPC is not
// installed unless a fixture brings the library (appcSetup).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent/agent_config.h"
#include "agent/agent_messages.h"
#include "agent/agent_runtime.h"
#include "agent/block_ledger.h"
#include "agent/pipe_listener.h"
#include "agent/service_thread.h"
#include "agent/tcpip_listener.h"
#include "agent_test_support.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"
#include "test_dirs.h"

namespace qv {

inline constexpr int WAIT_MS = 10000;

struct Reply {
    uint32_t code = 0;
    uint32_t length = 0;
    uint32_t param32 = 0;
    std::vector<uint8_t> header;
    std::vector<uint8_t> block;
};

// Reads a hand-off reply: the header, and the block when the length says one follows.
inline Reply readReply(int fd) {
    Reply reply;
    reply.header = qvtest::readBytes(fd, MESSAGE_HEADER_SIZE, WAIT_MS);
    if (reply.header.size() != MESSAGE_HEADER_SIZE) return reply;
    reply.code = getU32Le(reply.header.data());
    reply.length = getU32Be(reply.header.data() + 4);
    reply.param32 = getU32Le(reply.header.data() + 12);
    if (reply.length == CONNECTION_BLOCK_SIZE) reply.block = qvtest::readBytes(fd, CONNECTION_BLOCK_SIZE, WAIT_MS);
    return reply;
}

class Handoff : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(runtime.open(), 0);
        context.heap = &runtime.heap();
        context.countersOffset = runtime.countersOffset();
        context.connProgram = qvtest::binDir() + "/" + connProgram();
        context.notifications = notes.gate();
        context.lookUpPeer = peerLookup();
        context.blocks = std::make_shared<BlockLedger>(runtime.heap(), runtime.countersOffset());
        services = std::make_unique<ServiceThread>(context, Availability{}, appcSetup());
        ASSERT_TRUE(services->start().ok());
    }
    void TearDown() override {
        services.reset();
        notes.gate()->close();
    }
    virtual const char* connProgram() const { return "qvconn_standin"; }
    // How TCP/IP peers are named (empty: the system's reverse look-up).
    virtual PeerLookup peerLookup() const { return {}; }
    // What the APPC service works with (nothing: APPC is not installed).
    virtual AppcSetup appcSetup() const { return {}; }

    void request(uint32_t code) {
        services->post(code, config, allowList);
        ASSERT_TRUE(services->waitUntilIdle(WAIT_MS));
    }
    void startTcpip(uint16_t port) {
        config.tcpipAddress = 0;
        config.tcpipPort = port;
        request(SVC_START_TCPIP);
    }
    uint16_t sessions(Service service) const { return runtime.sessionCount(service); }

    // A hand-off request just written on the named-pipe service, with what the heap and
    // the clock showed before it.
    struct PipeRequest {
        UniqueFd client;
        size_t heapFreeBefore = 0;
        std::chrono::steady_clock::time_point sentAt;
    };
    PipeRequest sendPipeRequest() {
        PipeRequest sent;
        request(SVC_START_NPIPE);
        sent.client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
        EXPECT_TRUE(sent.client) << "the named-pipe service answers";
        sent.heapFreeBefore = runtime.heap().freeBytes();
        sent.sentAt = std::chrono::steady_clock::now();
        if (sent.client) {
            EXPECT_TRUE(qvtest::writeBytes(sent.client.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
        }
        return sent;
    }

    AgentRuntime runtime;
    HandoffContext context;
    qvtest::RecordedNotifications notes;
    AgentConfig config = defaultAgentConfig();
    std::vector<std::string> allowList = defaultAllowList();
    std::unique_ptr<ServiceThread> services;
};

class HoldingConnProgram : public Handoff {
    const char* connProgram() const override { return "qvconn_standin_holding"; }
};

// The process id that a holding stand-in put into its pipe name or tells on its socket.
inline pid_t heldBy(const Reply& reply, int tcpClient) {
    if (reply.block.size() != CONNECTION_BLOCK_SIZE) return -1;
    const ConnectionBlock block = decodeBlock(reply.block.data());
    if (block.kind == KIND_NPIPE) return pid_t(std::atoi(block.nameText().c_str() + 16));
    if (!qvtest::writeText(tcpClient, "pid")) return -1;
    // "ECHO <pid> pid" comes in one piece, and the stand-in keeps the socket open.
    pollfd watched{tcpClient, POLLIN, 0};
    char said[64] = {};
    if (poll(&watched, 1, WAIT_MS) != 1 || read(tcpClient, said, sizeof said - 1) <= 0) return -1;
    const std::string text(said);
    return text.rfind("ECHO ", 0) == 0 ? pid_t(std::atoi(text.c_str() + 5)) : -1;
}

}  // namespace qv
