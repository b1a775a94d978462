// Processes of the benchmarks' whole-process part; see system_run.h.
#include "system_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "agent/pipe_listener.h"
#include "agent/tcpip_listener.h"
#include "platform/deadline.h"
#include "platform/process.h"
#include "platform/runtime_paths.h"
#include "process_probe.h"
#include "system_probes.h"

namespace qv::bench {
namespace {

constexpr int POLL_STEP_MS = 20;
// How long the processes that the agent leaves behind may take to end on their own.
constexpr int ORPHAN_GRACE_MS = 3000;

template <class Condition>
bool waitUntil(Condition&& condition, int timeoutMs) {
    const Deadline deadline = Deadline::after(timeoutMs);
    while (!condition()) {
        if (deadline.passed()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_STEP_MS));
    }
    return true;
}

// Reaps every child that has ended; true when no child is left at all.
bool reapEnded() {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(-1, &status, WNOHANG)) > 0) {
    }
    return reaped < 0 && errno == ECHILD;
}

// SIGKILL and a bounded reap; for a child that did not end in its time.
void kill9(pid_t pid) {
    ::kill(pid, SIGKILL);
    waitChild(pid, PROCESS_END_WAIT_MS);
}

}  // namespace

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qv-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

SystemRun::SystemRun() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

SystemRun::~SystemRun() { stop(); }

Status SystemRun::startAgent(const std::string& scratch, const std::string& binDir, const AgentConfig& settings) {
    const std::string runtime = scratch + "/runtime";
    const std::string config = scratch + "/config";
    const std::string work = scratch + "/work";
    const std::string desktopRuntime = scratch + "/xdg-runtime";
    for (const std::string& folder : {runtime, config, work, desktopRuntime}) {
        if (::mkdir(folder.c_str(), 0700) != 0) return Status::fromErrno("cannot make " + folder);
    }
    ::setenv("QUORVANE_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own runtime folder too, so that nothing is left outside the scratch folder.
    ::setenv("XDG_RUNTIME_DIR", desktopRuntime.c_str(), 1);
    // qvconn writes its diagnostic files into its working folder: keep them in scratch.
    if (::chdir(work.c_str()) != 0) return Status::fromErrno("cannot enter " + work);

    const Status saved = saveConfig(configFilePath(), settings);
    if (!saved.ok()) return saved;

    const PathResult server = mapObjectName(PIPE_SERVER_NAME, false);
    if (!server.status.ok()) return server.status;
    const SpawnResult spawned = spawnProgram(binDir + "/qvagent", {});
    if (!spawned.status.ok()) return spawned.status;
    agent_ = spawned.pid;
    int agentExit = -1;
    const uint32_t port = listeningPort(settings.tcpipPort);
    const auto listening = [&] {
        return (settings.npipeAutoStart != 1 || qvtest::unixSocketListens(server.path)) &&
               (settings.tcpipAutoStart != 1 || qvtest::tcpPortListens(port));
    };
    const bool listens = waitUntil(
        [&] {
            agentExit = waitChild(agent_, 0);
            return agentExit >= 0 || listening();
        },
        AGENT_LISTEN_WAIT_MS);
    if (agentExit >= 0) {
        agent_ = -1;  // reaped: its pid is free again
        return Status::failure(ECHILD, "qvagent ended at start with code " + std::to_string(agentExit));
    }
    if (!listens) return Status::failure(ETIMEDOUT, "qvagent's AutoStart services do not listen");
    return Status::success();
}

RexxRun SystemRun::runRexx(const std::string& regina, const std::string& binDir, const std::string& script,
                           const std::vector<std::string>& arguments, int timeoutMs) {
    RexxRun run;
    ::setenv("LD_LIBRARY_PATH", binDir.c_str(), 1);
    std::vector<std::string> words{script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    run.startNs = monotonicNs();
    const SpawnResult spawned = spawnProgram(regina, words);
    if (!spawned.status.ok()) return run;
    run.started = true;
    run.exitCode = waitChild(spawned.pid, timeoutMs);
    run.endNs = monotonicNs();
    run.ended = run.exitCode >= 0;
    if (!run.ended) kill9(spawned.pid);
    return run;
}

std::vector<std::string> SystemRun::stop() {
    std::vector<std::string> killed;
    if (stopped_) return killed;
    stopped_ = true;
    if (agent_ > 0) {
        ::kill(agent_, SIGTERM);
        if (waitChild(agent_, PROCESS_END_WAIT_MS) < 0) {
            killed.push_back(executableOf(agent_) + " " + std::to_string(agent_));
            kill9(agent_);
        }
    }
    // The descendants of the agent are this process's children now (it is their
    // subreaper); an unreaped child's pid cannot be reused, so killing by pid is safe.
    waitUntil([] { return reapEnded(); }, ORPHAN_GRACE_MS);
    for (pid_t child : qvtest::childProcesses()) {
        killed.push_back(executableOf(child) + " " + std::to_string(child));
        ::kill(child, SIGKILL);
    }
    // A killed qvconn may leave its editor behind, which comes here in turn.
    const bool allGone = waitUntil(
        [] {
            for (pid_t child : qvtest::childProcesses()) ::kill(child, SIGKILL);
            return reapEnded();
        },
        PROCESS_END_WAIT_MS);
    if (!allGone)
        for (pid_t child : qvtest::childProcesses()) killed.push_back(executableOf(child) + " " + std::to_string(child) + " (left)");
    return killed;
}

}  // namespace qv::bench
