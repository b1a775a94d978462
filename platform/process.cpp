// Starting sibling programs with posix_spawn and waiting for children to end.
#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "platform/deadline.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace qv {

namespace {

constexpr int FIRST_NON_STANDARD_FD = 3;

int exitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    // Death by a signal follows the 128+signal form, so SIGKILL (9) gives 137. Any other state
    // gives -1.
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

std::string programPath(const std::string& program) {
    // A name with a slash is used as given. A bare name is looked up in programDirectory(), never
    // in PATH.
    if (program.find('/') != std::string::npos) return program;
    return programDirectory() + "/" + program;
}

// Reaps `pid` if it has ended; returns its exit status, or -1 while it runs (or when
// it is not a child of this process).
int reapIfEnded(pid_t pid, bool& gone) {
    int waitStatus = 0;
    pid_t reaped;
    do {
        reaped = waitpid(pid, &waitStatus, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    // waitpid gives 0 while the child runs. Both -1 (no such child) and the pid count as gone, but
    // only the pid yields an exit status.
    gone = reaped != 0;
    return reaped == pid ? exitStatusOf(waitStatus) : -1;
}

}  // namespace

std::string programDirectory() {
    const char* own = std::getenv("QUORVANE_BIN_DIR");
    if (own != nullptr && *own != '\0') return own;
    // readlink writes no NUL, so the string is cut to the n bytes it wrote. For example,
    // /opt/q/bin/editor gives /opt/q/bin, and /editor gives /.
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0) return ".";
    exe.resize(size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == 0 ? "/" : exe.substr(0, slash);
}

SpawnResult spawnProgram(const std::string& program, const std::vector<std::string>& args, int inheritFd) {
    SpawnResult result;
    const std::string path = programPath(program);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Only the standard streams and `inheritFd` reach the child; the inherited one loses
    // its close-on-exec flag by being duplicated onto itself.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int closeFrom = FIRST_NON_STANDARD_FD;
    // For inheritFd 7, descriptors 3 to 6 close, 7 stays and everything from 8 up closes. An
    // inheritFd below 3, or -1, closes everything from 3.
    if (inheritFd >= FIRST_NON_STANDARD_FD) {
        for (int fd = FIRST_NON_STANDARD_FD; fd < inheritFd; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
        posix_spawn_file_actions_adddup2(&actions, inheritFd, inheritFd);
        closeFrom = inheritFd + 1;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, closeFrom);

    // Threads of the parent may block signals; the child starts with none blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence the errno = rc before
    // fromErrno.
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        result.status = Status::fromErrno("cannot start " + path);
        return result;
    }
    result.pid = pid;
    return result;
}

ChildWatcher::ChildWatcher(pid_t pid, std::function<void(pid_t, int)> onExit)
    : thread_([pid, onExit = std::move(onExit)] { onExit(pid, waitChild(pid, -1)); }) {}

ChildWatcher::~ChildWatcher() {
    if (thread_.joinable()) thread_.join();
}

void ChildWatcher::detach() {
    if (thread_.joinable()) thread_.detach();
}

UniqueFd processEndFd(pid_t pid) { return UniqueFd(int(syscall(SYS_pidfd_open, pid, 0))); }

int waitChild(pid_t pid, int timeoutMs) {
    if (pid <= 0) return -1;
    bool gone = false;
    // Reaping once before asking for a pidfd covers a child that has already ended. A timeout of 0
    // stops after this check.
    int status = reapIfEnded(pid, gone);
    if (gone) return status;
    if (timeoutMs == 0) return -1;

    UniqueFd ending = processEndFd(pid);
    if (!ending) return -1;
    const Deadline deadline = Deadline::after(timeoutMs);
    for (;;) {
        if (deadline.passed()) return -1;
        pollfd watched{ending.get(), POLLIN, 0};
        const int ready = poll(&watched, 1, deadline.pollTimeout());
        if (ready < 0 && errno != EINTR) return -1;
        // The pidfd turns readable when the child ends, and reaping it then ends the wait. EINTR
        // just loops back to the deadline check.
        if (ready > 0) {
            status = reapIfEnded(pid, gone);
            if (gone) return status;
        }
    }
}

}  // namespace qv
