// qvappcd: the LU 6.2 node of this machine and user. Reads QVAPPC.CFG, serves local
// programs on <runtime>/PIPE/QUORVANE/APPC and partner nodes on the configured TCP
// port, and runs until SIGTERM or SIGINT. Exit codes: 0 after a signal, 2 for a bad
// or missing configuration, 3 when the pipe or the port cannot be taken.
#include <csignal>
#include <cstdio>

#include "appc/node_config.h"
#include "appc/node_service.h"

int main() {
    const qv::appc::NodeConfigRead read = qv::appc::loadNodeConfig();
    if (!read.status.ok()) {
        std::fprintf(stderr, "qvappcd: %s\n", read.status.message.c_str());
        return 2;
    }
    // Every thread the node starts inherits the blocked signals; only sigwait takes them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    qv::appc::NodeService node(read.config);
    const qv::Status started = node.start();
    if (!started.ok()) {
        std::fprintf(stderr, "qvappcd: %s\n", started.message.c_str());
        return 3;
    }
    std::printf("qvappcd: LU %s listening on port %u\n", read.config.localLu.c_str(), unsigned(node.tcpPort()));
    std::fflush(stdout);
    int received = 0;
    sigwait(&endSignals, &received);
    return 0;
}
