// Helpers for the whole-system REXX tests: a private X display with the real qvagent
// on it (one service AutoStart, waited for until it listens), free TCP ports, the
// kernel's view of listening sockets, and a regina program whose output is read as it
// grows. Every wait is bounded.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "agent/agent_config.h"
#include "child_process.h"
#include "desktop_session.h"

namespace qvtest {

inline constexpr int START_WAIT_MS = 20000;  // the agent's service, qvconn's window
inline constexpr int STEP_WAIT_MS = 10000;   // one user action and its answer
inline constexpr uint32_t LOOPBACK = 0x7F000001;

// A TCP port nobody listens on now: bound to port 0, read back, closed.
uint32_t freeTcpPort();

// Whether the kernel lists a listening socket: a Unix socket bound to `path`
// (/proc/net/unix), or a TCP socket on `port` (/proc/net/tcp). Asking the kernel
// leaves the agent without a stray connection.
bool unixSocketListens(const std::string& path);
bool tcpPortListens(uint32_t port);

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
    // Writes the agent's settings, starts qvagent on the display in a scratch folder
    // and waits until `listening` holds; false when it does not.
    bool startAgent(const qv::AgentConfig& config, const std::function<bool()>& listening);
    // The agent with its named-pipe service; the agent with its TCP/IP service on a
    // free loopback port (stored in tcpPort).
    bool startPipeAgent();
    bool startTcpAgent();
    // The arguments of WinInit for the service that was started.
    std::vector<std::string> connectArguments() const;
    // The agent goes on after its connections ended, until SIGTERM; its exit status.
    int stopAgent();

    DesktopSession desktop;
    ChildProcess agent;
    uint32_t tcpPort = 0;
};

}  // namespace qvtest
