// Test helper: runs a program as a child with extra environment, captures its standard
// output and error in files, waits for it with a bound, and kills it when it overruns.
#pragma once
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qvtest {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // kills and reaps a child that is still running

    // Starts argv[0] (a path, or a name looked up on PATH) with `env` added to this
    // process's environment and `cwd` as its directory when not empty.
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
               const std::string& cwd = {});
    // Waits at most `timeoutMs`; returns the exit status (128+signal when killed by
    // one), or -1 when it is still running.
    int wait(int timeoutMs);
    // Sends `signal` and waits up to 5 s; returns the exit status or -1.
    int stop(int signal);
    bool running();

    pid_t pid() const { return pid_; }
    std::string output() const;  // standard output so far
    std::string errors() const;  // standard error so far

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string outPath_;
    std::string errPath_;
};

// Runs a command to its end (at most `timeoutMs`) and returns its exit status; its
// standard output is stored in `output` when given.
int runCommand(const std::vector<std::string>& argv, int timeoutMs, std::string* output = nullptr,
               const std::map<std::string, std::string>& env = {});

}  // namespace qvtest
