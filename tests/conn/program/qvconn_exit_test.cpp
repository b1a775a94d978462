// qvconn's exit codes from real processes: each failure of attach ends it with its
// code and one line on standard error (without an APPC node: the CONVERT message on
// standard output), before any window and without readyEvent.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "conn/attach.h"
#include "platform/named_pipe.h"
#include "qvconn_harness.h"
#include "test_dirs.h"

namespace qvtest {
namespace {

constexpr int RUN_MS = 20000;

// One line, naming the program.
void expectOneErrorLine(const std::string& errors) {
    // The empty check stands before the newline check because find on an empty string returns
    // npos, which equals size() - 1 there, so an empty error text would otherwise pass as one
    // line. With "qvconn: text\n" the only newline sits at the last index; a second line puts one
    // earlier and fails.
    EXPECT_EQ(errors.rfind("qvconn: ", 0), 0u) << errors;
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

TEST(QvconnExit, MissingSharedHeapEndsWith99) {
    ChildProcess qvconn;
    ASSERT_TRUE(qvconn.start({qvconnPath(), "64"}, {{"QUORVANE_RUNTIME_DIR", makeScratchDir("no-agent")}}));
    EXPECT_EQ(qvconn.wait(RUN_MS), qv::EXIT_NO_SHARED_MEMORY);
    expectOneErrorLine(qvconn.errors());
}

// The name labels each instance, both through PrintTo and through the suite's name generator.
struct BadArgument {
    const char* name;
    std::vector<std::string> arguments;  // after the program name; "@counters" is the counters' offset
};

void PrintTo(const BadArgument& argument, std::ostream* out) { *out << argument.name; }

class QvconnBadArgument : public testing::TestWithParam<BadArgument> {};

// The heap's free byte count is compared before and after, so a rejected argument must not
// allocate or free anything.
TEST_P(QvconnBadArgument, EndsWith96AndLeavesTheHeapAlone) {
    AgentStandIn agent;
    ASSERT_TRUE(agent.start());
    const size_t freeBefore = agent.freeBytes();
    std::vector<std::string> argv = {qvconnPath()};
    for (const std::string& argument : GetParam().arguments) {
        // The "@counters" row becomes the session counters' offset: it lies inside the heap but
        // holds no block there.
        argv.push_back(argument == "@counters" ? std::to_string(agent.countersOffset()) : argument);
    }
    ChildProcess qvconn;
    ASSERT_TRUE(qvconn.start(argv));
    EXPECT_EQ(qvconn.wait(RUN_MS), qv::EXIT_NO_BLOCK);
    expectOneErrorLine(qvconn.errors());
    EXPECT_EQ(agent.freeBytes(), freeBefore);
}

// 4294967360 is 2^32 + 64, so a parse that kept only the low 32 bits would land on 64, a small
// offset inside the heap, instead of rejecting it.
INSTANTIATE_TEST_SUITE_P(
    Arguments, QvconnBadArgument,
    testing::Values(BadArgument{"None", {}}, BadArgument{"NotANumber", {"block"}},
                    BadArgument{"Negative", {"-64"}}, BadArgument{"TrailingText", {"64x"}},
                    BadArgument{"Beyond32Bits", {"4294967360"}}, BadArgument{"OutsideTheHeap", {"16384"}},
                    BadArgument{"NoSignatureThere", {"@counters"}}),
    [](const testing::TestParamInfo<BadArgument>& info) { return std::string(info.param.name); });

// A block qvconn cannot serve: the block is given back, nothing is counted.
struct UnservedKind {
    const char* name;
    uint16_t kind;
    qv::Service service;
    int exitCode;
    std::map<std::string, std::string> environment;
};

void PrintTo(const UnservedKind& kind, std::ostream* out) { *out << kind.name; }

class QvconnUnservedKind : public testing::TestWithParam<UnservedKind> {};

// A block is allocated here for qvconn to give back. The equal free byte count shows it was freed,
// and the zero count shows no session was counted for the service.
TEST_P(QvconnUnservedKind, EndsWithItsCodeAndGivesTheBlockBack) {
    AgentStandIn agent;
    ASSERT_TRUE(agent.start());
    const size_t freeBefore = agent.freeBytes();
    // Descriptor 0 of the child is /dev/null: no socket.
    const uint32_t offset = agent.createBlock(GetParam().kind, GetParam().service, 0);
    ChildProcess qvconn;
    ASSERT_TRUE(qvconn.start({qvconnPath(), std::to_string(offset)}, GetParam().environment));
    EXPECT_EQ(qvconn.wait(RUN_MS), GetParam().exitCode);
    expectOneErrorLine(qvconn.errors());
    EXPECT_EQ(agent.sessionCount(GetParam().service), 0);
    EXPECT_EQ(agent.freeBytes(), freeBefore);
}

// The APPC row points the library variable at a path that does not exist. The TCP/IP row changes
// no environment and relies on descriptor 0 not being a socket.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QvconnUnservedKind,
    testing::Values(UnservedKind{"AppcWithoutItsLibrary", qv::KIND_APPC, qv::Service::Appc, qv::EXIT_APPC_UNAVAILABLE,
                                 {{"QUORVANE_APPC_LIBRARY", "/nonexistent/libqvappc.so"}}},
                    UnservedKind{"TcpIpWithoutSocket", qv::KIND_TCPIP, qv::Service::TcpIp, qv::EXIT_START_FAILED, {}}),
    [](const testing::TestParamInfo<UnservedKind>& info) { return std::string(info.param.name); });

// No node serves this runtime directory: the CONVERT message, exit code 8, no window.
TEST(QvconnExit, AppcWithoutANodeEndsWith8AndSaysTheSubsystemIsNotStarted) {
    AgentStandIn agent;
    ASSERT_TRUE(agent.start());
    const uint32_t offset = agent.createBlock(qv::KIND_APPC, qv::Service::Appc);
    ChildProcess qvconn;
    ASSERT_TRUE(qvconn.start({qvconnPath(), std::to_string(offset)}));
    // The whole standard output is compared, not a prefix. A zero timeout on waitReady only checks
    // that readyEvent was never posted.
    EXPECT_EQ(qvconn.wait(RUN_MS), qv::EXIT_APPC_NODE_MISSING);
    EXPECT_EQ(qvconn.output(),
              "Unexpected return code on CONVERT verb (F012 00000014).\n\tCommunications Manager is not started\n");
    EXPECT_EQ(agent.sessionCount(qv::Service::Appc), 0);
    EXPECT_FALSE(agent.waitReady(offset, 0));
}

TEST(QvconnExit, WindowSystemThatCannotStartEndsWith1AndGivesTheSessionBack) {
    AgentStandIn agent;
    ASSERT_TRUE(agent.start());
    const size_t freeBefore = agent.freeBytes();
    const uint32_t offset = agent.createBlock(qv::KIND_NPIPE, qv::Service::NamedPipe);
    ChildProcess qvconn;
    // The xcb platform with an empty DISPLAY makes the window system fail after attach has taken
    // the block. The count of zero and the unchanged free bytes show the session and the block
    // were both given back.
    ASSERT_TRUE(qvconn.start({qvconnPath(), std::to_string(offset)}, {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}}));
    EXPECT_EQ(qvconn.wait(RUN_MS), qv::EXIT_START_FAILED);
    expectOneErrorLine(qvconn.errors());
    EXPECT_EQ(agent.sessionCount(qv::Service::NamedPipe), 0);
    EXPECT_EQ(agent.freeBytes(), freeBefore);
    EXPECT_FALSE(agent.waitReady(offset, 0));
}

// A child that waits for a byte on `gate` before it becomes qvconn, so that the test
// knows its process id (and so its pipe name) first. Standard error goes to `errPath`.
pid_t startHeldQvconn(const std::string& argument, int gate, const std::string& errPath) {
    const std::string program = qvconnPath();
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    // The parent returns at once, with -1 if fork failed, which the caller's ASSERT_GT catches.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    char go;
    // Exit 125 means the gate byte never arrived, or standard error could not be redirected. 127
    // means execv itself failed, so neither can be mistaken for one of qvconn's codes.
    if (read(gate, &go, 1) != 1) _exit(125);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, 2) < 0) _exit(125);
    execv(argv[0], argv);
    _exit(127);
}

int waitExit(pid_t pid, int timeoutMs) {
    // Polls every 10 ms. A signal death maps to 128 plus the signal, e.g. SIGKILL (9) gives 137. A
    // timeout kills and reaps the child and returns -1, which no exit status can equal.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

TEST(QvconnExit, PipeNameAlreadyTakenEndsWith95AndGivesTheBlockBack) {
    AgentStandIn agent;
    ASSERT_TRUE(agent.start());
    const size_t freeBefore = agent.freeBytes();
    const uint32_t offset = agent.createBlock(qv::KIND_NPIPE, qv::Service::NamedPipe);
    int gate[2];
    // O_CLOEXEC keeps both gate ends from staying open in qvconn once it has exec'd.
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    const std::string errPath = makeScratchDir("held") + "/stderr";
    const pid_t pid = startHeldQvconn(std::to_string(offset), gate[0], errPath);
    ASSERT_GT(pid, 0);
    close(gate[0]);

    qv::PipeServer taken;
    // The pipe name is taken only after fork has given the process id and before the gate opens,
    // so qvconn meets the name already in use. `taken` stays alive to the end of the test.
    const qv::Status created = taken.create(qv::connectionPipeName(pid));
    EXPECT_TRUE(created.ok()) << created.message;
    ASSERT_EQ(write(gate[1], "g", 1), 1);
    close(gate[1]);

    EXPECT_EQ(waitExit(pid, RUN_MS), qv::EXIT_NO_PIPE);
    std::string errors;
    if (FILE* file = std::fopen(errPath.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, file) != nullptr) errors += line;
        std::fclose(file);
    }
    expectOneErrorLine(errors);
    EXPECT_EQ(agent.sessionCount(qv::Service::NamedPipe), 0);
    EXPECT_EQ(agent.freeBytes(), freeBefore);
    EXPECT_FALSE(agent.waitReady(offset, 0));
}

}  // namespace
}  // namespace qvtest
