// Helpers for the whole-system REXX tests; see agent_on_desktop.h.
#include "agent_on_desktop.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "agent/pipe_listener.h"
#include "platform/runtime_paths.h"
#include "regina_environment.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace qvtest {

uint32_t freeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(LOOPBACK);
    socklen_t size = sizeof address;
    uint32_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

bool unixSocketListens(const std::string& path) {
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refCount, protocol, flags, type, state, inode, name;
        if (fields >> num >> refCount >> protocol >> flags >> type >> state >> inode >> name && name == path &&
            (std::stoul(flags, nullptr, 16) & 0x10000) != 0) {  // __SO_ACCEPTCON
            return true;
        }
    }
    return false;
}

bool tcpPortListens(uint32_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        const size_t colon = local.find(':');
        if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port && state == "0A") return true;
    }
    return false;
}

bool RexxProgram::start(const std::string& script, const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& extraEnvironment) {
    std::vector<std::string> command{reginaProgram(), script};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::map<std::string, std::string> environment = reginaEnvironment();
    for (const auto& [name, value] : extraEnvironment) environment[name] = value;
    return process.start(command, environment);
}

bool RexxProgram::said(const std::string& line) const {
    const std::vector<std::string> lines = linesOf(process.output());
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool RexxProgram::waitToSay(const std::string& line, int timeoutMs) const {
    return eventually([&] { return said(line); }, timeoutMs);
}

std::vector<std::string> RexxProgram::linesAfter(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : linesOf(process.output())) {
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
    if (desktop.xdotool({"version"}) != 0) {
        whyNot = "xdotool does not run (is it installed?)";
        return false;
    }
    return true;
}

bool AgentOnDesktop::startAgent(const qv::AgentConfig& config, const std::function<bool()>& listening) {
    if (!qv::saveConfig(qv::configFilePath(), config).ok()) return false;
    // Its folder is a scratch one: whatever qvconn writes there stays out of the build tree.
    if (!agent.start({binDir() + "/qvagent"}, desktop.environment(), makeScratchDir("agent"))) return false;
    return eventually(listening, START_WAIT_MS);
}

bool AgentOnDesktop::startPipeAgent() {
    qv::AgentConfig config = qv::defaultAgentConfig();
    config.npipeAutoStart = 1;
    const std::string server = qv::mapObjectName(qv::PIPE_SERVER_NAME, false).path;
    return startAgent(config, [server] { return unixSocketListens(server); });
}

bool AgentOnDesktop::startTcpAgent() {
    tcpPort = freeTcpPort();
    if (tcpPort == 0) return false;
    qv::AgentConfig config = qv::defaultAgentConfig();
    config.tcpipAutoStart = 1;
    config.tcpipAddress = LOOPBACK;
    config.tcpipPort = tcpPort;
    const uint32_t port = tcpPort;
    return startAgent(config, [port] { return tcpPortListens(port); });
}

std::vector<std::string> AgentOnDesktop::connectArguments() const {
    if (tcpPort != 0) return {"TCP/IP", "127.0.0.1", std::to_string(tcpPort)};
    return {"NPIPES", "LOCAL"};
}

int AgentOnDesktop::stopAgent() { return agent.stop(SIGTERM); }

}  // namespace qvtest
