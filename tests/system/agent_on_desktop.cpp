// Helpers for the whole-system REXX tests; see agent_on_desktop.h.
#include "agent_on_desktop.h"

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "appc/node_config.h"
#include "appc/node_socket.h"
#include "platform/runtime_paths.h"
#include "regina_environment.h"
#include "system_probes.h"
#include "test_files.h"
#include "test_waits.h"

namespace qvtest {

bool RexxProgram::start(const std::string& script, const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& extraEnvironment) {
    std::vector<std::string> command{reginaProgram(), script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> environment = reginaEnvironment();
    // Assigned after regina's own entries, so an extra entry with the same name, such as
    // LD_LIBRARY_PATH, replaces it.
    for (const auto& [name, value] : extraEnvironment) environment[name] = value;
    return process.start(command, environment);
}

bool RexxProgram::said(const std::string& line) const {
    // Splits the whole output captured so far on each call, and only an exact whole-line match
    // counts.
    const std::vector<std::string> lines = linesOf(process.output());
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool RexxProgram::waitToSay(const std::string& line, int timeoutMs) const {
    // Polls `said` until the line appears or `timeoutMs` runs out.
    return eventually([&] { return said(line); }, timeoutMs);
}

std::vector<std::string> RexxProgram::linesAfter(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : linesOf(process.output())) {
        // `rfind(prefix, 0) == 0` tests whether the line starts with the prefix. For the prefix
        // "N=", the line "N=3" gives "3".
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    }
    return found;
}

std::string RexxProgram::transcript() const { return "output:\n" + process.output() + "errors:\n" + process.errors(); }

bool AgentOnDesktop::startDesktop(std::string& whyNot) {
    if (!desktop.start()) {
        whyNot = "Xvfb cannot start here (is it installed?)";
        return false;
    }
    // A harmless command, run only to check that xdotool can run against the new display.
    if (desktop.xdotool({"version"}) != 0) {
        whyNot = "xdotool does not run (is it installed?)";
        return false;
    }
    return true;
}

bool AgentOnDesktop::startPipeAgent() { return startQvagent(agent, pipeAgentConfig(), desktop.environment()); }

bool AgentOnDesktop::startTcpAgent() {
    // A port of 0 counts as failure, and no agent is started.
    tcpPort = freeTcpPort();
    return tcpPort != 0 && startQvagent(agent, tcpAgentConfig(tcpPort), desktop.environment());
}

bool AgentOnDesktop::startAppcAgent(const std::string& extraNodeLines) {
    // A port the test set beforehand is kept, so a test can choose it.
    if (appcPort == 0) appcPort = freeTcpPort();
    // The agent's program is defined from the start, so a client's allocate waits for
    // the listener's accept instead of racing its start.
    const std::string nodeConfig = "local " + std::string(APPC_AGENT_LU) + "\nlisten 127.0.0.1 " + std::to_string(appcPort) +
                                   "\nmode #INTER\ntp QUORVANE\n" + extraNodeLines;
    // No node configuration is written and no agent is started when no port could be found.
    if (appcPort == 0) return false;
    const std::string configPath = qv::appc::nodeConfigPath();
    std::filesystem::create_directories(std::filesystem::path(configPath).parent_path());
    // The node's settings are written to the path the library reports, creating its folder first,
    // before the agent starts with APPC AutoStart.
    writeFileBytes(configPath, nodeConfig);
    qv::AgentConfig config = qv::defaultAgentConfig();
    config.appcAutoStart = 1;
    if (!startQvagent(agent, config, desktop.environment())) return false;
    const std::string nodeSocket = qv::mapObjectName(qv::appc::NODE_PIPE_NAME, false).path;
    // Ready only once both the node's local socket and its TCP listener on `appcPort` are listed
    // as listening.
    return eventually([&] { return unixSocketListens(nodeSocket) && tcpPortListens(appcPort); }, START_WAIT_MS);
}

std::vector<std::string> AgentOnDesktop::connectArguments() const {
    // APPC is checked first, then TCP/IP, with named pipes as the fallback, so whichever port is
    // set picks the service.
    if (appcPort != 0) return {"APPCLU", APPC_AGENT_LU};
    if (tcpPort != 0) return {"TCP/IP", "127.0.0.1", std::to_string(tcpPort)};
    return {"NPIPES", "LOCAL"};
}

// Sends SIGTERM and returns the exit status that `stop` reports.
int AgentOnDesktop::stopAgent() { return agent.stop(SIGTERM); }

}  // namespace qvtest
