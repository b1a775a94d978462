// Starting the sibling programs (the executables sit in one folder) and watching
// them end. Exactly the descriptors asked for cross exec; every other is closed.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace qv {

// The folder of the running executable (from /proc/self/exe); overridden by
// $QUORVANE_BIN_DIR so that a library loaded into another program (regina) finds its siblings.
std::string programDirectory();

struct SpawnResult {
    Status status;
    pid_t pid = -1;
};

// Starts `program` (a name in programDirectory(), or a path with a slash) with
// `args` (argv[1..]). `inheritFd`, when >= 0, stays open in the child under the same
// number; every other descriptor of this process is closed in the child.
SpawnResult spawnProgram(const std::string& program, const std::vector<std::string>& args, int inheritFd = -1);

// Watches one child on its own thread and calls `onExit(pid, exitStatus)` on that
// thread when it ends (exitStatus as from waitpid's WEXITSTATUS, or 128+signal; -1 when
// `pid` is not a child of this process).
class ChildWatcher {
public:
    ChildWatcher(pid_t pid, std::function<void(pid_t, int)> onExit);
    ~ChildWatcher();  // joins the watching thread (waits for the child)
    ChildWatcher(const ChildWatcher&) = delete;
    ChildWatcher& operator=(const ChildWatcher&) = delete;
    // Lets the thread go on its own; the callback still runs when the child ends.
    void detach();

private:
    std::thread thread_;
};

// A descriptor that becomes readable when the child `pid` ends (pidfd), for waits that
// also watch other descriptors; invalid when the system cannot give one.
UniqueFd processEndFd(pid_t pid);

// Waits up to `timeoutMs` (negative: no limit) for a child to end and reaps it; returns
// its exit status, or -1 on time-out or when `pid` is not a child of this process.
int waitChild(pid_t pid, int timeoutMs);

}  // namespace qv
