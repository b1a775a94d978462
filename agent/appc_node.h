// AppcNode: the LU 6.2 node the APPC service works through. When no node answers on
// the runtime directory's node socket, the agent starts qvappcd (beside qvagent, as it
// finds qvconn) and waits at most NODE_START_WAIT_MS for it to serve. A node that
// cannot be run, ends at once (exit code 2: QVAPPC.CFG missing or bad; 3: its pipe or
// port taken) or does not serve in time is reported with a text for the user that
// gives the node's own reason. The node the agent started is ended (SIGTERM, then
// SIGKILL after NODE_END_WAIT_MS) when the AppcNode is stopped or goes; a node that was
// already running is left alone. Used by the service thread only.
#pragma once
#include <string>
#include <sys/types.h>

#include "platform/result.h"

namespace qv {

inline constexpr char NODE_PROGRAM_NAME[] = "qvappcd";
inline constexpr int NODE_START_WAIT_MS = 5000;
inline constexpr int NODE_END_WAIT_MS = 2000;

// True when a node answers on this runtime directory's node socket.
bool nodeAnswers();

class AppcNode {
public:
    // `program`: a name beside the agent, or a path.
    explicit AppcNode(std::string program = NODE_PROGRAM_NAME) : program_(std::move(program)) {}
    ~AppcNode() { stop(); }
    AppcNode(const AppcNode&) = delete;
    AppcNode& operator=(const AppcNode&) = delete;

    // Makes sure a node answers, starting one when none does. A failure's message is
    // the text to show, for example
    // "The APPC Server could not be started.\nThe APPC node qvappcd cannot use its
    // configuration:\ncannot read /home/ann/.config/quorvane/QVAPPC.CFG".
    Status ensureRunning();
    // The process id of the node this agent started, or -1.
    pid_t startedNode() const { return pid_; }
    // Ends the node this agent started, if it did.
    void stop();

private:
    std::string program_;
    pid_t pid_ = -1;
};

}  // namespace qv
