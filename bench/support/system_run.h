// The whole-process part of the benchmarks: a private scratch folder (runtime, config
// and work folders inside), the real qvagent from the build folder with the services a
// benchmark sets AutoStart, a REXX program under regina, and the end of every process
// that the run started. Every wait is bounded.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

#include "agent/agent_config.h"
#include "platform/result.h"

namespace qv::bench {

inline constexpr int AGENT_LISTEN_WAIT_MS = 20000;
inline constexpr int PROCESS_END_WAIT_MS = 5000;

// A fresh folder under $TMPDIR (or /tmp), mode 0700, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct RexxRun {
    bool started = false;
    bool ended = false;  // false: it did not end in time and was killed
    int exitCode = -1;
    long long startNs = 0;
    long long endNs = 0;
};

class SystemRun {
public:
    // This process adopts the orphans of its children, so that it can reap all of them.
    SystemRun();
    ~SystemRun();  // stop()
    SystemRun(const SystemRun&) = delete;
    SystemRun& operator=(const SystemRun&) = delete;

    // Points the runtime and config folders into `scratch` (the environment that every
    // child inherits), writes `settings` as QVAGENT.INI, makes `scratch` the working
    // folder, starts qvagent from `binDir` and waits until each AutoStart service
    // listens (the named pipe's server, the TCP/IP port).
    Status startAgent(const std::string& scratch, const std::string& binDir, const AgentConfig& settings);
    pid_t agentPid() const { return agent_; }
    // Runs `regina script arguments...` (LD_LIBRARY_PATH = binDir) and waits for it at
    // most timeoutMs; kills it when it does not end.
    RexxRun runRexx(const std::string& regina, const std::string& binDir, const std::string& script,
                    const std::vector<std::string>& arguments, int timeoutMs);
    // Ends the agent (SIGTERM, SIGKILL when it does not end in time), gives the
    // processes it leaves behind (qvconn, the editor) a moment to end on their own, then
    // kills and reaps what is left. Returns the executables and pids that had to be
    // killed ("path pid"); a descendant that would not go at all is named with "(left)".
    std::vector<std::string> stop();

private:
    pid_t agent_ = -1;
    bool stopped_ = false;
};

}  // namespace qv::bench
