// A node process for tests: qvappcd with its own runtime and config directories,
// standing for one machine, and the helpers that describe it.
#pragma once
#include <cstdint>
#include <string>

#include "child_process.h"

namespace qvtest {

class TestNode {
public:
    // Writes `config` as the node's QVAPPC.CFG and starts the node; true once it
    // says which port it listens on (within 5 s).
    bool start(const std::string& config);
    // Starts the node in this process's own runtime and config directories.
    bool startInOwnDirectories(const std::string& config);
    void kill();

    uint16_t port() const { return port_; }
    std::string socketPath() const { return runtimeDir_ + "/PIPE/QUORVANE/APPC"; }
    const std::string& runtimeDir() const { return runtimeDir_; }
    const std::string& configDir() const { return configDir_; }
    ChildProcess& process() { return process_; }

private:
    bool launch(const std::string& config);

    std::string runtimeDir_;
    std::string configDir_;
    uint16_t port_ = 0;
    ChildProcess process_;
};

// The text of a node configuration for `localLu` listening on a free loopback port.
std::string nodeConfig(const std::string& localLu, const std::string& extraLines = {});

// A loopback port on which nothing listens while the returned descriptor is open.
struct ClosedPort {
    int fd = -1;
    uint16_t port = 0;
    ClosedPort();
    ~ClosedPort();
};

}  // namespace qvtest
