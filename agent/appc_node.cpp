// Finding, starting and ending the APPC node.
#include "appc_node.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "appc/node_socket.h"
#include "platform/deadline.h"
#include "platform/named_pipe.h"
#include "platform/process.h"
#include "platform/unique_fd.h"

namespace qv {

namespace {

// The node's exit codes for a start that failed (see appc/qvappcd.cpp).
constexpr int NODE_EXIT_BAD_CONFIG = 2;
constexpr int NODE_EXIT_NOT_SERVED = 3;
// More than any reason the node gives.
constexpr size_t REPORT_LIMIT = 4096;

std::string failureText(const std::string& cause) {
    return "The APPC Server could not be started.\nThe APPC node " + std::string(NODE_PROGRAM_NAME) + " " + cause;
}

// What the user reads for a node that ended with `exitCode` having reported `reason`.
std::string endedText(int exitCode, const std::string& reason) {
    if (exitCode == NODE_EXIT_BAD_CONFIG) return failureText("cannot use its configuration:\n" + reason);
    if (exitCode == NODE_EXIT_NOT_SERVED) return failureText("cannot take its pipe or port:\n" + reason);
    const std::string ended = "ended with exit code " + std::to_string(exitCode) + ".";
    return failureText(reason.empty() ? ended : ended + "\n" + reason);
}

// Reads what the node reports until it closes the descriptor (true) or `timeoutMs`
// passes (false).
bool readReport(int fd, std::string& report, int timeoutMs) {
    const Deadline deadline = Deadline::after(timeoutMs);
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, deadline.pollTimeout());
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char piece[512];
        const ssize_t n = read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        if (report.size() < REPORT_LIMIT) report.append(piece, size_t(n));
    }
}

// Ends a node process of ours: SIGTERM, then SIGKILL when it does not end in time.
void endNode(pid_t pid) {
    kill(pid, SIGTERM);
    if (waitChild(pid, NODE_END_WAIT_MS) >= 0) return;
    kill(pid, SIGKILL);
    waitChild(pid, NODE_END_WAIT_MS);
}

}  // namespace

bool nodeAnswers() { return openPipe(appc::NODE_PIPE_NAME, nullptr, 0).valid(); }

Status AppcNode::ensureRunning() {
    if (nodeAnswers()) return Status::success();
    // A node of ours that no longer answers has ended or hangs: it makes way for a new one.
    stop();

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return Status::failure(errno, failureText("could not be run: no pipe for its report."));
    const UniqueFd reportEnd(ends[0]);
    UniqueFd nodeEnd(ends[1]);
    const SpawnResult spawned = spawnProgram(program_, {"--report-fd", std::to_string(nodeEnd.get())}, nodeEnd.get());
    nodeEnd.reset();
    if (!spawned.status.ok())
        return Status::failure(spawned.status.code, failureText("could not be run: " + spawned.status.message + "."));

    // The node closes its end once it serves, or writes why it cannot and ends.
    std::string reason;
    const bool reported = readReport(reportEnd.get(), reason, NODE_START_WAIT_MS);
    if (reported && reason.empty() && nodeAnswers()) {
        pid_ = spawned.pid;
        return Status::success();
    }
    const int exitCode = reported ? waitChild(spawned.pid, NODE_END_WAIT_MS) : -1;
    if (exitCode < 0) {
        endNode(spawned.pid);
        return Status::failure(ETIMEDOUT, failureText("did not answer within " + std::to_string(NODE_START_WAIT_MS / 1000) +
                                                      " seconds."));
    }
    // Another program may have started a node meanwhile; ours then found it serving.
    if (nodeAnswers()) return Status::success();
    return Status::failure(ECHILD, endedText(exitCode, reason));
}

void AppcNode::stop() {
    if (pid_ <= 0) return;
    endNode(pid_);
    pid_ = -1;
}

}  // namespace qv
