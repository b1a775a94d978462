// What APPC needs before its listener runs: the library (available only when it loads
// with every call the service uses), the agent's program name, and a node: started by
// the agent from QVAPPC.CFG when none answers and ended when the agent's service thread
// closes, or reported with the node's own reason when it cannot start.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "agent/agent_messages.h"
#include "appc/node_socket.h"
#include "appc/return_codes.h"
#include "appc_fixture.h"
#include "platform/runtime_paths.h"
#include "test_dirs.h"

namespace qv {
namespace {

using qvtest::eventually;

// Each case sets or clears $QUORVANE_APPC_LIBRARY and loads into a new AppcModule. Loading counts
// as available only for the library found beside the program. It fails both for a path with no
// file and for a real library, libqvpics.so, that lacks the CPI-C calls.
TEST(AppcAvailability, TheLibraryMakesAppcAvailableOnlyWhenItLoadsWithEveryCallTheServiceUses) {
    const struct {
        const char* what;
        std::string library;  // $QUORVANE_APPC_LIBRARY; empty: not set (the library beside the program)
        bool available;
    } cases[] = {
        {"beside the program", "", true},
        {"named where there is nothing", qvtest::scratchRoot() + "/none/libqvappc.so", false},
        {"a library without the CPI-C calls", qvtest::binDir() + "/libqvpics.so", false},
    };
    for (const auto& c : cases) {
        // An empty library string means the variable is cleared, so loadAppcLibrary looks beside
        // the program rather than being handed an empty path.
        if (c.library.empty()) unsetenv("QUORVANE_APPC_LIBRARY");
        else setenv("QUORVANE_APPC_LIBRARY", c.library.c_str(), 1);
        // A fresh module per case, so each load starts with nothing already loaded.
        appc::AppcModule library;
        EXPECT_EQ(loadAppcLibrary(library), c.available) << c.what;
    }
    // Cleared at the end so the last case's library path does not reach later tests in the same
    // process.
    unsetenv("QUORVANE_APPC_LIBRARY");
}

TEST(AppcAvailability, TheAgentsProgramIsQuorvaneUnlessTheEnvironmentNamesAnother) {
    // With the variable unset the default name is used, and it is also written into the
    // environment, because cmaccp reads the program name from there.
    unsetenv(AGENT_TP_VARIABLE);
    EXPECT_EQ(nameAgentProgram(), "QUORVANE");
    EXPECT_STREQ(std::getenv(AGENT_TP_VARIABLE), "QUORVANE") << "cmaccp reads it there";
    // An empty value is treated like an unset one and still yields the default.
    setenv(AGENT_TP_VARIABLE, "", 1);
    EXPECT_EQ(nameAgentProgram(), "QUORVANE");
    // Only a non-empty value replaces the default.
    setenv(AGENT_TP_VARIABLE, "QVOTHER", 1);
    EXPECT_EQ(nameAgentProgram(), "QVOTHER");
    unsetenv(AGENT_TP_VARIABLE);
}

TEST_F(AppcNodeStart, WithoutANodeTheServiceStartsQvappcdHandsOffAndTheNodeEndsWithTheServiceThread) {
    // The node is started from QVAPPC.CFG, so a valid file for the agent LU must exist first;
    // without it the start fails, as the next test shows.
    writeNodeConfig(qvtest::nodeConfig(qvtest::AGENT_LU));
    // Precondition: no node is answering yet, so the node that answers afterwards must be one the
    // service started.
    ASSERT_FALSE(nodeAnswers());
    startAppc();
    EXPECT_TRUE(nodeAnswers());
    // childStartedAs gives the pid of the agent's child running that program, or -1 when there is
    // none (checked at the end); greater than 1 rules out both -1 and init.
    const pid_t started = qvtest::childStartedAs(NODE_PROGRAM_NAME);
    ASSERT_GT(started, 1);

    const qvtest::AppcReply reply = ask();
    EXPECT_EQ(reply.code(), HANDOFF_APPC_READY);
    // The reply's 16-bit parameter carries the low half of the holder's pid, e.g. pid 70001
    // (0x11171) gives 0x1171.
    EXPECT_EQ(reply.param16(), uint16_t(holder() & 0xFFFF));
    kill(holder(), SIGKILL);

    // Stopping the service leaves the node to the connections that use it.
    request(SVC_STOP_APPC);
    // Stopping the APPC service does not end the node.
    EXPECT_TRUE(nodeAnswers());
    startAppc();
    // On restart the service finds the node answering and starts no second one, so the same pid is
    // found.
    EXPECT_EQ(qvtest::childStartedAs(NODE_PROGRAM_NAME), started) << "the running node serves again";

    // The socket path is taken while the service still exists, so its removal can be checked after
    // teardown.
    const std::string socket = mapObjectName(appc::NODE_PIPE_NAME, false).path;
    // Destroying the service thread is what ends the node: it gets SIGTERM, removes its pipe, and
    // is reaped.
    services.reset();
    EXPECT_FALSE(nodeAnswers());
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the node gave its pipe up at SIGTERM";
    EXPECT_EQ(qvtest::childStartedAs(NODE_PROGRAM_NAME), -1) << "ended and reaped";
}

TEST_F(AppcNodeStart, ANodeThatCannotStartIsShownWithItsReasonAndTheServiceStaysStopped) {
    const std::string head = "The APPC Server could not be started.\nThe APPC node qvappcd ";
    const std::string path = appc::nodeConfigPath();
    // taken keeps a port occupied for the whole test; the "its port taken" case points the node's
    // listen line at it.
    const qvtest::ClosedPort taken;
    const std::string takenPort = std::to_string(taken.port);
    // Stand-ins for a node that ends without a reason and for one that never serves.
    const std::string scripts = qvtest::makeScratchDir("node-stand-ins");
    const std::string endsAtOnce = scripts + "/ends-at-once";
    const std::string neverServes = scripts + "/never-serves";
    // Two shell scripts, executable by their owner: one exits at once with code 7, the other
    // sleeps well past the 5-second answer wait.
    std::ofstream(endsAtOnce) << "#!/bin/sh\nexit 7\n";
    std::ofstream(neverServes) << "#!/bin/sh\nexec sleep 30\n";
    std::filesystem::permissions(endsAtOnce, std::filesystem::perms::owner_all);
    std::filesystem::permissions(neverServes, std::filesystem::perms::owner_all);
    const struct {
        const char* what;
        std::string nodeProgram;
        std::string config;  // empty: no QVAPPC.CFG
        std::string text;    // what the box says
        bool wholeText;      // else: what it begins with
    } cases[] = {
        {"no QVAPPC.CFG", NODE_PROGRAM_NAME, "", head + "cannot use its configuration:\ncannot read " + path, true},
        {"a bad line", NODE_PROGRAM_NAME, "local NETA.AGENT\nlisten 127.0.0.1\n",
         head + "cannot use its configuration:\n" + path + ", line 2: ", false},
        {"its port taken", NODE_PROGRAM_NAME, "local NETA.AGENT\nlisten 127.0.0.1 " + takenPort + "\nmode #INTER\n",
         head + "cannot take its pipe or port:\ncannot listen on 127.0.0.1 port " + takenPort, false},
        {"no node program", "no-such-node", qvtest::nodeConfig(qvtest::AGENT_LU),
         head + "could not be run: cannot start " + qvtest::binDir() + "/no-such-node", false},
        {"a node that ends without a reason", endsAtOnce, qvtest::nodeConfig(qvtest::AGENT_LU),
         head + "ended with exit code 7.", true},
        {"a node that never serves", neverServes, qvtest::nodeConfig(qvtest::AGENT_LU),
         head + "did not answer within 5 seconds.", true},
    };
    // For each case the config is removed and rewritten only when the case has one, and a new
    // service thread is built, so nothing carries over from an earlier case.
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        if (!c.config.empty()) writeNodeConfig(c.config);
        services.reset();
        // Built here rather than in the fixture so each case can name its own node program in
        // AppcSetup.
        services = std::make_unique<ServiceThread>(context, Availability{}, AppcSetup{&library.entries(), c.nodeProgram});
        ASSERT_TRUE(services->start().ok());
        // The count is taken before the request, so the assertion expects exactly one new failure
        // note for this case.
        const int failures = notes.count(AGM_APPC_NODE_FAILED);

        request(SVC_START_APPC);
        ASSERT_EQ(notes.count(AGM_APPC_NODE_FAILED), failures + 1) << c.what;
        const std::string shown = notes.texts(AGM_APPC_NODE_FAILED).back();
        // Cases whose message continues past the known part are compared by prefix only.
        if (c.wholeText) EXPECT_EQ(shown, c.text) << c.what;
        else EXPECT_EQ(shown.substr(0, c.text.size()), c.text) << c.what << ": " << shown;
        // After a failed start the service is not running, no node answers, and no child is left
        // behind, including a script that is still sleeping.
        EXPECT_FALSE(services->running().appc) << c.what;
        EXPECT_FALSE(nodeAnswers()) << c.what;
        EXPECT_TRUE(qvtest::childProcesses().empty()) << c.what << ": nothing left running";
    }
    // A node failure is reported only through AGM_APPC_NODE_FAILED: there is no general error box
    // and no missing-APPC note, because the library itself loaded.
    EXPECT_EQ(notes.count(AGM_SHOW_ERROR), 0);
    EXPECT_EQ(notes.count(AGM_APPC_MISSING), 0);
}

}  // namespace
}  // namespace qv
