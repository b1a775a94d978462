// The real qvagent as a process for whole-system tests: its settings written, the
// program started in a scratch folder, and waited for until its AutoStart services
// listen, as the kernel lists them (asking the kernel leaves the agent without a stray
// connection). Every wait is bounded. Header only, so that a test needs no further
// source to use it.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "agent/agent_config.h"
#include "agent/pipe_listener.h"
#include "agent/tcpip_listener.h"
#include "child_process.h"
#include "platform/runtime_paths.h"
#include "system_probes.h"
#include "test_dirs.h"
#include "test_waits.h"

namespace qvtest {

inline constexpr int START_WAIT_MS = 20000;  // the agent's service, qvconn's window
inline constexpr uint32_t LOOPBACK = 0x7F000001;

// The default settings with only the named-pipe service AutoStart.
inline qv::AgentConfig pipeAgentConfig() {
    qv::AgentConfig config = qv::defaultAgentConfig();
    config.npipeAutoStart = 1;
    return config;
}

// The default settings with only the TCP/IP service AutoStart, on `port` of the loopback.
inline qv::AgentConfig tcpAgentConfig(uint32_t port) {
    qv::AgentConfig config = qv::defaultAgentConfig();
    config.tcpipAutoStart = 1;
    config.tcpipAddress = LOOPBACK;
    config.tcpipPort = port;
    return config;
}

// Writes `config` as the agent's settings, starts qvagent with `environment` added to
// this process's (in a scratch folder, so whatever qvconn writes stays out of the build
// tree) and waits until each AutoStart service listens; false when one does not.
inline bool startQvagent(ChildProcess& agent, const qv::AgentConfig& config,
                         const std::map<std::string, std::string>& environment = {}) {
    if (!qv::saveConfig(qv::configFilePath(), config).ok()) return false;
    if (!agent.start({binDir() + "/qvagent"}, environment, makeScratchDir("agent"))) return false;
    const std::string pipeServer = qv::mapObjectName(qv::PIPE_SERVER_NAME, false).path;
    const uint32_t port = qv::listeningPort(config.tcpipPort);
    return eventually(
        [&] {
            return (config.npipeAutoStart != 1 || unixSocketListens(pipeServer)) &&
                   (config.tcpipAutoStart != 1 || tcpPortListens(port));
        },
        START_WAIT_MS);
}

}  // namespace qvtest
