// bench_connections: connections handed off per second through the real qvagent to real
// qvconn processes (offscreen), over the named pipe and over TCP/IP, one after another:
// each connection opened as a client opens it, handed off to a new qvconn that posts
// ready, and closed with MSG_CLOSE answered. Baselines measured in the same run: the
// same client steps against a bare server thread on the same transport (no process, no
// heap, no window), and the start and end of a trivial program. Then the memory of idle
// qvconn processes (RSS, PSS and USS from /proc): one alone, and each of a group at once.
// The programs' own messages (Qt's offscreen platform has some for every window) are
// kept out of the report, and shown after it only when the run failed.
// Exit code 1 when a connection or a baseline failed or a process had to be killed.
// Usage: bench_connections [connections per transport, default 100]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "agent/pipe_listener.h"
#include "bare_server.h"
#include "client_cycle.h"
#include "platform/deadline.h"
#include "platform/process.h"
#include "platform/unique_fd.h"
#include "process_probe.h"
#include "system_probes.h"
#include "system_run.h"

namespace {

using namespace qv::bench;

constexpr int DEFAULT_CONNECTIONS = 100;
constexpr int WARM_UP_CONNECTIONS = 3;
constexpr int STEP_WAIT_MS = 30000;
constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr int32_t MAX_SESSIONS = 1000;  // never the limit here: connections come one at a time
// Idle qvconn processes measured together, and how long they settle first.
constexpr int IDLE_GROUP = 10;
constexpr int IDLE_SETTLE_MS = 1000;
constexpr char TRIVIAL_PROGRAM[] = "/bin/true";
// The bare server is so fast that a short run of it would time little but the clock.
constexpr int BARE_CONNECTIONS = 2000;

struct Rate {
    bool ok = false;
    std::string failure;
    int count = 0;
    double seconds = 0;
    std::vector<int64_t> readyNs;  // connect to ready (and open), one per connection

    double perSecond() const { return seconds > 0 ? count / seconds : 0; }
};

Rate failedRate(std::string why) {
    Rate rate;
    rate.failure = std::move(why);
    return rate;
}

double milliseconds(int64_t ns) { return double(ns) / 1e6; }
double mebibytes(long kib) { return double(kib) / 1024; }

int64_t percentile(std::vector<int64_t> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) * size_t(percent) / 100];
}

// `count` connections one after another: opened, then closed.
Rate measureCycles(const Address& address, int count) {
    Rate rate;
    const int64_t start = monotonicNs();
    for (int i = 0; i < count; ++i) {
        const int64_t connecting = monotonicNs();
        OpenConnection open = openConnection(address, STEP_WAIT_MS);
        rate.readyNs.push_back(monotonicNs() - connecting);
        if (!open.failure.empty()) {
            rate.failure = "connection " + std::to_string(i + 1) + ": " + open.failure;
            return rate;
        }
        if (!closeConnection(open, STEP_WAIT_MS)) {
            rate.failure = "connection " + std::to_string(i + 1) + ": MSG_CLOSE was not answered";
            return rate;
        }
    }
    rate.count = count;
    rate.seconds = double(monotonicNs() - start) / 1e9;
    rate.ok = true;
    return rate;
}

Rate measureBare(Transport transport) {
    BareServer server;
    if (!server.start(transport, BARE_CONNECTIONS, STEP_WAIT_MS)) return failedRate("the bare server cannot listen");
    Rate rate = measureCycles(server.address(), BARE_CONNECTIONS);
    if (!server.finish() && rate.ok) rate = failedRate("the bare server did not serve every client");
    return rate;
}

Rate measureTrivialProgram(int count) {
    Rate rate;
    const int64_t start = monotonicNs();
    for (int i = 0; i < count; ++i) {
        const qv::SpawnResult spawned = qv::spawnProgram(TRIVIAL_PROGRAM, {});
        if (!spawned.status.ok() || qv::waitChild(spawned.pid, STEP_WAIT_MS) != 0) {
            rate.failure = std::string(TRIVIAL_PROGRAM) + " did not run";
            return rate;
        }
    }
    rate.count = count;
    rate.seconds = double(monotonicNs() - start) / 1e9;
    rate.ok = true;
    return rate;
}

// Waits until the agent has no qvconn left, so that one measurement does not pay for the
// previous one's ends.
bool qvconnsEnded(pid_t agent) {
    const qv::Deadline deadline = qv::Deadline::after(STEP_WAIT_MS);
    while (!qvtest::childProcesses(agent).empty()) {
        if (deadline.passed()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The qvconn serving a named-pipe connection: its pipe's name ends with its process id.
pid_t qvconnOf(const OpenConnection& open) {
    const std::string name = open.block.nameText();
    const size_t digits = name.find_last_not_of("0123456789");
    return digits == std::string::npos || digits + 1 == name.size() ? -1 : pid_t(std::atol(name.c_str() + digits + 1));
}

void printTransport(const char* name, const Rate& agent, const Rate& bare, const Rate& trivial) {
    if (!agent.ok || !bare.ok) {
        std::printf("%-10s FAILED: %s\n", name, (agent.ok ? bare.failure : agent.failure).c_str());
        return;
    }
    const double handOffs = agent.perSecond();
    std::printf("%-10s %7.1f hand-offs/s  (connect to ready: median %.1f ms, 90th percentile %.1f ms)\n", name, handOffs,
                milliseconds(percentile(agent.readyNs, 50)), milliseconds(percentile(agent.readyNs, 90)));
    std::printf("%-10s %7.1f/s bare server on the same transport: the agent's hand-off takes %.0fx its time", "",
                bare.perSecond(), bare.perSecond() / handOffs);
    if (trivial.ok) std::printf("; %.1fx the start and end of %s", trivial.perSecond() / handOffs, TRIVIAL_PROGRAM);
    std::printf("\n");
}

// Opens IDLE_GROUP connections over the named pipe and reads their qvconn processes'
// memory: the first while it is alone, then each of the group. Closes them all.
bool reportIdleMemory(const Address& agentPipe, pid_t agent) {
    std::vector<OpenConnection> idle;
    MemoryUse alone;
    long groupPss = 0;
    long groupUss = 0;
    bool ok = true;
    for (int i = 0; i < IDLE_GROUP && ok; ++i) {
        idle.push_back(openConnection(agentPipe, STEP_WAIT_MS));
        ok = idle.back().failure.empty() && qvconnOf(idle.back()) > 0;
        if (ok && i == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_SETTLE_MS));
            alone = memoryOf(qvconnOf(idle.back()));
        }
    }
    if (ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_SETTLE_MS));
        for (const OpenConnection& open : idle) {
            const MemoryUse use = memoryOf(qvconnOf(open));
            ok = ok && use.proportionalKiB >= 0;
            groupPss += use.proportionalKiB;
            groupUss += use.privateKiB;
        }
    }
    const MemoryUse agentUse = memoryOf(agent);
    for (OpenConnection& open : idle) closeConnection(open, STEP_WAIT_MS);
    if (!ok || alone.residentKiB < 0) {
        std::printf("idle qvconn: FAILED: %s\n", idle.empty() || idle.back().failure.empty() ? "no memory figures" : idle.back().failure.c_str());
        return false;
    }
    std::printf("idle qvconn alone:     RSS %.1f MiB, PSS %.1f MiB, USS %.1f MiB\n", mebibytes(alone.residentKiB),
                mebibytes(alone.proportionalKiB), mebibytes(alone.privateKiB));
    std::printf("idle qvconn, %d of them: PSS %.1f MiB, USS %.1f MiB each (the rest is shared); qvagent RSS %.1f MiB\n",
                IDLE_GROUP, mebibytes(groupPss / IDLE_GROUP), mebibytes(groupUss / IDLE_GROUP), mebibytes(agentUse.residentKiB));
    return true;
}

// Standard error of this process, and so of every program it starts, goes to a file
// while it lives; then the old one comes back.
class ErrorsToFile {
public:
    explicit ErrorsToFile(const std::string& path)
        : saved_(::dup(STDERR_FILENO)), file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        if (saved_.valid() && file_.valid()) ::dup2(file_.get(), STDERR_FILENO);
    }
    ~ErrorsToFile() {
        if (saved_.valid()) ::dup2(saved_.get(), STDERR_FILENO);
    }
    ErrorsToFile(const ErrorsToFile&) = delete;
    ErrorsToFile& operator=(const ErrorsToFile&) = delete;

private:
    qv::UniqueFd saved_;
    qv::UniqueFd file_;
};

void printFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) std::fputs(line, stdout);
    std::fclose(file);
}

int run(int count) {
    ScratchFolder scratch;
    if (!scratch.made()) {
        std::fprintf(stderr, "bench_connections: no scratch folder: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string bin = qv::programDirectory();
    qv::AgentConfig settings = qv::defaultAgentConfig();
    settings.npipeAutoStart = 1;
    settings.tcpipAutoStart = 1;
    settings.tcpipAddress = LOOPBACK;
    settings.tcpipPort = qvtest::freeTcpPort();
    settings.tcpipMaxSessions = MAX_SESSIONS;
    const Address agentPipe{Transport::NamedPipe, qv::PIPE_SERVER_NAME, 0};
    const Address agentTcp{Transport::TcpIp, "", uint16_t(settings.tcpipPort)};
    std::printf("bench_connections: %d connections per transport, one after another; qvagent and qvconn from %s\n", count,
                bin.c_str());

    const std::string messages = scratch.path() + "/messages.log";
    bool ok = true;
    std::vector<std::string> killed;
    {
        const ErrorsToFile quiet(messages);
        SystemRun system;
        const qv::Status started = system.startAgent(scratch.path(), bin, settings);
        if (!started.ok()) {
            std::printf("the agent did not start: %s\n", started.message.c_str());
            ok = false;
        }
        if (ok) {
            const Rate trivial = measureTrivialProgram(count);
            for (const auto& [name, address] : {std::pair{"named pipe", agentPipe}, std::pair{"TCP/IP", agentTcp}}) {
                measureCycles(address, WARM_UP_CONNECTIONS);
                ok = ok && qvconnsEnded(system.agentPid());
                const Rate agent = measureCycles(address, count);
                ok = ok && qvconnsEnded(system.agentPid());
                const Rate bare = measureBare(address.transport);
                printTransport(name, agent, bare, trivial);
                ok = ok && agent.ok && bare.ok;
            }
            ok = reportIdleMemory(agentPipe, system.agentPid()) && ok;
        }
        killed = system.stop();
    }
    // The scratch folder is the working folder until now; it goes when the run ends.
    [[maybe_unused]] const int left = ::chdir("/");
    for (const std::string& process : killed) std::printf("WARNING: still running at the end, killed: %s\n", process.c_str());
    ok = ok && killed.empty();
    if (!ok) {
        std::printf("messages of the programs:\n");
        printFile(messages);
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : DEFAULT_CONNECTIONS;
    if (count < 1) {
        std::fprintf(stderr, "usage: bench_connections [connections per transport, default %d]\n", DEFAULT_CONNECTIONS);
        return 2;
    }
    return run(count);
}
