// Child processes for tests; see child_process.h.
#include "child_process.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace qvtest {
namespace {

// Gives shell-style codes: a normal exit returns its code, a death by signal returns 128 + the
// signal number (SIGKILL, 9, gives 137), and anything else returns -1.
int decodeStatus(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
    // running() reaps a child that has already exited, so only a live child is sent SIGKILL.
    if (running()) stop(SIGKILL);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                         const std::string& cwd) {
    static int serial = 0;
    // The process id plus a counter keep output file names apart, both across children of one test
    // process and across processes sharing the scratch root.
    const std::string stem = scratchRoot() + "/child-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    outPath_ = stem + ".out";
    errPath_ = stem + ".err";
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // In the child, stdin comes from /dev/null and stdout and stderr go to the files, so the
        // output can still be read after the child has exited.
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        // Follows the shell convention: 126 when the directory change fails, and 127 when execvp
        // returns because the program could not be run.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // -1 means not yet reaped; running() records the decoded status once waitpid reports the exit.
    status_ = -1;
    return true;
}

bool ChildProcess::running() {
    // Once a status is stored, no further waitpid is made on a pid that has already been reaped. A
    // waitpid error also returns false, but leaves the status at -1.
    if (pid_ < 0 || status_ >= 0) return false;
    int raw = 0;
    const pid_t r = waitpid(pid_, &raw, WNOHANG);
    if (r == pid_) {
        status_ = decodeStatus(raw);
        return false;
    }
    return r == 0;
}

int ChildProcess::wait(int timeoutMs) {
    // Polls running() until it turns false or the time runs out; a child reaped without error
    // gives its status, otherwise the result is -1.
    if (!eventually([this] { return !running(); }, timeoutMs)) return -1;
    return status_;
}

int ChildProcess::stop(int signal) {
    if (running()) kill(pid_, signal);
    return wait(5000);
}

std::string ChildProcess::output() const { return readFileBytes(outPath_); }
std::string ChildProcess::errors() const { return readFileBytes(errPath_); }

int runCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output,
               const std::map<std::string, std::string>& env) {
    ChildProcess child;
    if (!child.start(argv, env)) return -1;
    const int status = child.wait(timeoutMs);
    // A command that overruns is killed and reaped so it does not outlive the test; the returned
    // status stays -1.
    if (status < 0) child.stop(SIGKILL);
    if (output) *output = child.output();
    return status;
}

}  // namespace qvtest
