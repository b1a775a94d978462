// qvappcd: the LU 6.2 node of this machine and user. Reads QVAPPC.CFG, serves local
// programs on <runtime>/PIPE/QUORVANE/APPC and partner nodes on the configured TCP
// port, and runs until SIGTERM or SIGINT, when it gives up its pipe (the socket and
// its lock file go). Exit codes: 0 after a signal, 2 for a bad or missing
// configuration, 3 when the pipe or the port cannot be taken.
//
// `qvappcd --report-fd N` is how a program that starts the node learns how the start
// went: the node writes the reason of a failed start to the inherited descriptor N (as
// well as to standard error) and closes N once it serves, or ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "appc/node_config.h"
#include "appc/node_service.h"

namespace {

constexpr int EXIT_BAD_CONFIG = 2;
constexpr int EXIT_NOT_SERVED = 3;

// The descriptor of --report-fd, or -1.
int reportDescriptor(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--report-fd") == 0) {
        char* end = nullptr;
        const long fd = std::strtol(argv[2], &end, 10);
        if (end != argv[2] && *end == '\0' && fd > STDERR_FILENO && fd < 65536) return int(fd);
    }
    return -1;
}

// Ends a start that failed: the reason on standard error and on the report descriptor.
int failStart(int report, const std::string& reason, int exitCode) {
    std::fprintf(stderr, "qvappcd: %s\n", reason.c_str());
    if (report >= 0) {
        [[maybe_unused]] const ssize_t written = write(report, reason.data(), reason.size());
        close(report);
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    const int report = reportDescriptor(argc, argv);
    const qv::appc::NodeConfigRead read = qv::appc::loadNodeConfig();
    if (!read.status.ok()) return failStart(report, read.status.message, EXIT_BAD_CONFIG);
    // Every thread the node starts inherits the blocked signals; only sigwait takes them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    qv::appc::NodeService node(read.config);
    const qv::Status started = node.start();
    if (!started.ok()) return failStart(report, started.message, EXIT_NOT_SERVED);
    for (const std::string& partner : node.unresolvedPartners())
        std::fprintf(stderr, "qvappcd: the host of partner %s has no address; its node cannot reach programs here\n", partner.c_str());
    std::printf("qvappcd: LU %s listening on port %u\n", read.config.localLu.c_str(), unsigned(node.tcpPort()));
    std::fflush(stdout);
    if (report >= 0) close(report);
    int received = 0;
    sigwait(&endSignals, &received);
    node.stop();
    return 0;
}
