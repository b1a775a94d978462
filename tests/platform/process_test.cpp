// Starting sibling programs: where they are found, what they receive (arguments and
// exactly one inherited descriptor), and watching them end.
#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#include "test_dirs.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The probe is found by name in the program directory that SetUp points at the test binaries.
constexpr char PROBE[] = "qv_process_probe";

class Process : public testing::Test {
protected:
    // QUORVANE_BIN_DIR overrides the program directory. TearDown unsets it so that later tests see
    // the default.
    void SetUp() override { setenv("QUORVANE_BIN_DIR", qvtest::binDir().c_str(), 1); }
    void TearDown() override { unsetenv("QUORVANE_BIN_DIR"); }

    // Each call makes a fresh scratch directory, so a report never mixes with an earlier one.
    std::string reportFile() { return qvtest::makeScratchDir("probe") + "/report"; }

    // rfind(prefix, 0) == 0 tests for a prefix. Matching lines are returned with the prefix
    // removed, and a missing file gives an empty list.
    static std::vector<std::string> linesOf(const std::string& path, const std::string& prefix) {
        std::ifstream in(path);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
        return found;
    }
};

TEST_F(Process, ProgramDirectoryIsTheExecutablesFolderUnlessOverridden) {
    EXPECT_EQ(qvtest::binDir(), programDirectory());
    unsetenv("QUORVANE_BIN_DIR");
    // Without the override, the program directory is the folder of /proc/self/exe.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/exe").parent_path().string(), programDirectory());
}

TEST_F(Process, ASiblingGetsItsArgumentsAndItsExitStatusIsReported) {
    const std::string report = reportFile();
    // An argument with a space and an empty argument must arrive as single, unchanged arguments.
    const SpawnResult started = spawnProgram(PROBE, {report, "7", "two words", "", "12345"});
    ASSERT_TRUE(started.status.ok()) << started.status.message;
    ASSERT_GT(started.pid, 0);
    EXPECT_EQ(7, waitChild(started.pid, 10000));
    // argv[0] is the bare program name, not its path.
    EXPECT_EQ((std::vector<std::string>{PROBE, report, "7", "two words", "", "12345"}), linesOf(report, "arg:"));
}

TEST_F(Process, OnlyTheInheritedDescriptorCrossesExec) {
    // Descriptors below and above the inherited one, with and without close-on-exec.
    const int below = open("/dev/null", O_RDONLY);
    int pipeFds[2];
    ASSERT_EQ(0, pipe2(pipeFds, O_CLOEXEC));
    const int inherited = pipeFds[1];
    const int above1 = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int above2 = dup(pipeFds[1]);
    ASSERT_LT(below, inherited);
    ASSERT_LT(inherited, above2);

    const std::string report = reportFile();
    const SpawnResult started = spawnProgram(PROBE, {report, "0"}, inherited);
    ASSERT_TRUE(started.status.ok()) << started.status.message;
    EXPECT_EQ(0, waitChild(started.pid, 10000));
    // The child sees only the standard streams plus the inherited descriptor, under the same
    // number it has in the parent.
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", std::to_string(inherited)}), linesOf(report, "fd:"));

    EXPECT_NE(0, fcntl(inherited, F_GETFD) & FD_CLOEXEC) << "the parent's descriptor keeps its flag";
    // Closing every write end means the read below cannot block forever if the child wrote
    // nothing.
    close(pipeFds[1]);
    close(above2);
    char greeting[64] = {};
    EXPECT_GT(read(pipeFds[0], greeting, sizeof greeting - 1), 0);
    EXPECT_EQ("probe " + std::to_string(inherited), std::string(greeting)) << "the inherited descriptor works in the child";
    close(pipeFds[0]);
    close(below);
    close(above1);

    // Without an inherited descriptor only the standard streams remain.
    const SpawnResult plain = spawnProgram(PROBE, {report, "0"});
    ASSERT_TRUE(plain.status.ok());
    EXPECT_EQ(0, waitChild(plain.pid, 10000));
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), linesOf(report, "fd:"));
}

TEST_F(Process, AProgramThatCannotStartIsReported) {
    const SpawnResult missing = spawnProgram("qv_no_such_program", {});
    EXPECT_EQ(ENOENT, missing.status.code);
    EXPECT_NE(std::string::npos, missing.status.message.find("qv_no_such_program"));
    EXPECT_EQ(-1, missing.pid);
}

TEST_F(Process, TheWatcherReportsHowAChildEnded) {
    const struct {
        const char* script;
        int status;
    } cases[] = {{"exit 3", 3}, {"kill -TERM $$", 128 + SIGTERM}};
    for (const auto& c : cases) {
        const SpawnResult started = spawnProgram("/bin/sh", {"-c", c.script});
        ASSERT_TRUE(started.status.ok());
        std::promise<std::pair<pid_t, int>> ended;
        // The callback receives the pid and status once the child ends. A promise carries them
        // back to this thread.
        ChildWatcher watcher(started.pid, [&ended](pid_t pid, int status) { ended.set_value({pid, status}); });
        std::future<std::pair<pid_t, int>> result = ended.get_future();
        ASSERT_EQ(std::future_status::ready, result.wait_for(10s)) << c.script;
        EXPECT_EQ(std::make_pair(started.pid, c.status), result.get()) << c.script;
    }
}

TEST_F(Process, WaitingForAChildIsBounded) {
    const SpawnResult sleeper = spawnProgram("/bin/sh", {"-c", "exec sleep 30"});
    ASSERT_TRUE(sleeper.status.ok());
    const auto started = Clock::now();
    // A running child gives -1 after the limit, and a 0 ms limit returns -1 at once.
    EXPECT_EQ(-1, waitChild(sleeper.pid, 50));
    EXPECT_EQ(-1, waitChild(sleeper.pid, 0));
    EXPECT_GE(Clock::now() - started, 50ms);
    kill(sleeper.pid, SIGKILL);
    EXPECT_EQ(128 + SIGKILL, waitChild(sleeper.pid, 10000));
    // Neither a child that has already been reaped nor the parent process can be waited for.
    EXPECT_EQ(-1, waitChild(sleeper.pid, 10)) << "a reaped child is no longer ours";
    EXPECT_EQ(-1, waitChild(getppid(), 10));
}

}  // namespace
}  // namespace qv
