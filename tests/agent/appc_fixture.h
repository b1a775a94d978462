// The agent's APPC service for tests: the hand-off fixture with libqvappc.so loaded as
// qvagent loads it, the agent's program named as at start-up, conn programs that hold
// their sessions until killed, and (unless a test wants the agent to start one) a node
// qvappcd already serving this test's runtime directory with the local LU AGENT_LU.
#pragma once
#include <fstream>
#include <filesystem>

#include "agent/appc_listener.h"
#include "agent/appc_node.h"
#include "appc/node_config.h"
#include "appc_client.h"
#include "handoff_fixture.h"
#include "test_node.h"

namespace qv {

class AppcService : public Handoff {
protected:
    void SetUp() override {
        nameAgentProgram();
        ASSERT_TRUE(loadAppcLibrary(library));
        if (nodeRunsAlready()) {
            ASSERT_TRUE(node.startInOwnDirectories(qvtest::nodeConfig(qvtest::AGENT_LU)));
        }
        Handoff::SetUp();
    }
    const char* connProgram() const override { return "qvconn_standin_holding"; }
    AppcSetup appcSetup() const override { return {&library.entries()}; }
    virtual bool nodeRunsAlready() const { return true; }

    void startAppc() {
        request(SVC_START_APPC);
        ASSERT_TRUE(services->running().appc);
    }
    qvtest::AppcReply ask() { return qvtest::askForConnection(library.entries(), qvtest::AGENT_LU, WAIT_MS); }
    // The conn program of the last hand-off, which holds its session until killed.
    pid_t holder() const { return qvtest::childStartedAs(connProgram()); }

    appc::AppcModule library;
    qvtest::TestNode node;
};

// Without a node: the agent starts one from QVAPPC.CFG (written by the test, or not).
class AppcNodeStart : public AppcService {
protected:
    bool nodeRunsAlready() const override { return false; }
    static void writeNodeConfig(const std::string& text) {
        const std::string path = appc::nodeConfigPath();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }
};

}  // namespace qv
