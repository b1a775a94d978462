// Helpers for the whole-system REXX tests: a private X display with the real qvagent
// on it (one service AutoStart, waited for until it listens or, for APPC, its node answers) and a regina program whose
// output is read as it grows. Every wait is bounded.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "agent_process.h"
#include "child_process.h"
#include "desktop_session.h"

namespace qvtest {

inline constexpr int STEP_WAIT_MS = 10000;  // one user action and its answer

// One run of a REXX program under regina: its output, read as it grows.
class RexxProgram {
public:
    bool start(const std::string& script, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& extraEnvironment = {});
    bool said(const std::string& line) const;
    // Waits for the line; false when it did not come in time.
    bool waitToSay(const std::string& line, int timeoutMs = STEP_WAIT_MS) const;
    // The lines starting with `prefix`, without it.
    std::vector<std::string> linesAfter(const std::string& prefix) const;
    std::string transcript() const;

    ChildProcess process;
};

// The desktop and the agent on it, for one test.
class AgentOnDesktop {
public:
    // False (with the reason) when Xvfb or xdotool cannot run here.
    bool startDesktop(std::string& whyNot);
    // The agent on the display with its named-pipe service; the agent with its TCP/IP
    // service on a free loopback port (stored in tcpPort). False when it does not listen.
    bool startPipeAgent();
    bool startTcpAgent();
    // The agent with its APPC service on a node it starts itself, of LU APPC_AGENT_LU,
    // listening on the loopback port appcPort (a free one when 0) with `extraNodeLines` in its
    // configuration; false when the node does not answer.
    bool startAppcAgent(const std::string& extraNodeLines = {});
    // The arguments of WinInit for the service that was started.
    std::vector<std::string> connectArguments() const;
    // The agent goes on after its connections ended, until SIGTERM; its exit status.
    int stopAgent();

    DesktopSession desktop;
    ChildProcess agent;
    uint32_t tcpPort = 0;
    uint16_t appcPort = 0;
};

inline constexpr char APPC_AGENT_LU[] = "NETA.WKS1";

}  // namespace qvtest
