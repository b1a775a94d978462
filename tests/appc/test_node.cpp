// Starting and stopping qvappcd processes for the APPC tests.
#include "test_node.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_dirs.h"
#include "test_waits.h"

namespace qvtest {

// Each node gets fresh scratch directories, so two nodes in one test never share a socket path or
// a configuration; the runtime directory is limited to its owner before the node starts.
bool TestNode::start(const std::string& config) {
    runtimeDir_ = makeScratchDir("node-runtime");
    configDir_ = makeScratchDir("node-config");
    chmod(runtimeDir_.c_str(), 0700);
    return launch(config);
}

// Using this process's own directories makes the node's socket path the one that code in this
// process finds through QUORVANE_RUNTIME_DIR.
bool TestNode::startInOwnDirectories(const std::string& config) {
    runtimeDir_ = std::getenv("QUORVANE_RUNTIME_DIR");
    configDir_ = std::getenv("XDG_CONFIG_HOME");
    return launch(config);
}

bool TestNode::launch(const std::string& config) {
    std::filesystem::create_directories(configDir_ + "/quorvane");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // qvappcd starts.
    std::ofstream(configDir_ + "/quorvane/QVAPPC.CFG") << config;
    if (!process_.start({binDir() + "/qvappcd"}, {{"QUORVANE_RUNTIME_DIR", runtimeDir_}, {"XDG_CONFIG_HOME", configDir_}}))
        return false;
    const std::string marker = "listening on port ";
    const bool listening = eventually([&] { return process_.output().find(marker) != std::string::npos; }, 5000);
    if (!listening) return false;
    const std::string output = process_.output();
    // atoi stops at the first non-digit; e.g. output "listening on port 40123\n" gives 40123, and
    // a port of 0 counts as a failed start.
    port_ = uint16_t(std::atoi(output.c_str() + output.find(marker) + marker.size()));
    return port_ != 0;
}

// SIGKILL gives the node no chance to handle its end.
void TestNode::kill() { process_.stop(SIGKILL); }

std::string nodeConfig(const std::string& localLu, const std::string& extraLines) {
    // The listen port of 0 leaves the choice of port to the system; launch reads the chosen port
    // back from the node's output.
    return "# node of a test\nlocal " + localLu + "\nlisten 127.0.0.1 0\nmode #INTER\n" + extraLines;
}

// The socket is bound but never listens, so connections to its port are refused, and no other
// socket can take the port while fd stays open.
ClosedPort::ClosedPort() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zero-filled address asks for port 0, so the system picks a port and getsockname reads it
    // back; if either call fails, port stays 0.
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
}

// Closing the descriptor releases the port.
ClosedPort::~ClosedPort() { close(fd); }

}  // namespace qvtest
