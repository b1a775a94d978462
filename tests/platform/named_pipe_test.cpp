// Named pipes: serving, disconnecting, busy and missing names, stale names, stopping.
#include "platform/named_pipe.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/runtime_paths.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tests rely on this name mapping, through mapObjectName, to the socket file path that
// server.path() reports.
constexpr char NAME[] = "\\PIPE\\QUORVANE\\TEST";

// A single read of up to 64 bytes. An empty result means end-of-file or an error, which the tests
// take as a closed connection.
std::string readSome(int fd) {
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

// True only if one write took the whole text.
bool writeText(int fd, const std::string& text) { return write(fd, text.data(), text.size()) == ssize_t(text.size()); }

bool closesOnExec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

// lstat looks at the socket file itself rather than following it.
bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

TEST(NamedPipe, ClientAndServerExchangeBytesBothWays) {
    PipeServer server;
    ASSERT_TRUE(server.create(NAME).ok());
    EXPECT_EQ(mapObjectName(NAME, false).path, server.path());

    auto client = std::async(std::launch::async, [] {
        Status status;
        // Without a timeout argument, openPipe uses its default bound and reports failure through
        // status.
        UniqueFd fd = openPipe(NAME, &status);
        if (!status.ok() || !fd) return std::string("open failed: ") + status.message;
        if (!writeText(fd.get(), "ping")) return std::string("write failed");
        return readSome(fd.get());
    });
    Status status;
    // The timeout is in milliseconds. The connection must be close-on-exec so spawned children do
    // not inherit it.
    UniqueFd connection = server.waitForClient(&status, 5000);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_TRUE(closesOnExec(connection.get()));
    EXPECT_EQ("ping", readSome(connection.get()));
    ASSERT_TRUE(writeText(connection.get(), "pong"));
    EXPECT_EQ("pong", client.get());
}

TEST(NamedPipe, DisconnectEndsTheClientAndLetsTheNextOneIn) {
    PipeServer server;
    ASSERT_TRUE(server.create(NAME).ok());
    UniqueFd first = openPipe(NAME);
    ASSERT_TRUE(first);
    EXPECT_TRUE(closesOnExec(first.get()));
    UniqueFd served = server.waitForClient(nullptr, 5000);
    ASSERT_TRUE(served);
    // Closing the served end is what disconnects: the client's next read sees end-of-file.
    served.reset();
    EXPECT_EQ("", readSome(first.get())) << "the client sees the end of its connection";

    UniqueFd second = openPipe(NAME);
    ASSERT_TRUE(second);
    served = server.waitForClient(nullptr, 5000);
    ASSERT_TRUE(served);
    ASSERT_TRUE(writeText(second.get(), "again"));
    EXPECT_EQ("again", readSome(served.get()));
}

TEST(NamedPipe, OpenRetriesWhileTheServerIsBusy) {
    PipeServer server;
    ASSERT_TRUE(server.create(NAME).ok());
    std::vector<UniqueFd> queued;
    Status status;
    // Opens with a 0 ms bound until one is refused. Nobody accepts, so the queue fills. The
    // 4*PIPE_BACKLOG limit keeps the loop finite, and status holds the last failure.
    for (int i = 0; i < 4 * PIPE_BACKLOG; ++i) {
        UniqueFd fd = openPipe(NAME, &status, 0);
        if (!fd) break;
        queued.push_back(std::move(fd));
    }
    ASSERT_EQ(PIPE_BUSY, status.code) << status.message;
    EXPECT_GE(queued.size(), size_t(PIPE_BACKLOG)) << "clients queue while the server is busy";

    // A client whose bound runs out gets "busy"; one that waits long enough gets in
    // as soon as the server takes the next queued client.
    const auto started = Clock::now();
    // A 50 ms bound retries for at least that long, then reports busy rather than not-found.
    EXPECT_FALSE(openPipe(NAME, &status, 50));
    EXPECT_EQ(PIPE_BUSY, status.code);
    EXPECT_GE(Clock::now() - started, 50ms);

    // After 100 ms the server accepts one queued client, which frees a slot. The patient open,
    // allowed 5000 ms, gets in by retrying.
    auto serveOne = std::async(std::launch::async, [&server] {
        std::this_thread::sleep_for(100ms);
        return server.waitForClient(nullptr, 5000);
    });
    UniqueFd patient = openPipe(NAME, &status, 5000);
    EXPECT_TRUE(patient) << status.message;
    EXPECT_TRUE(serveOne.get());
}

TEST(NamedPipe, OpenFailsAtOnceForNamesNobodyServes) {
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"\\PIPE\\QUORVANE\\NOBODY", PIPE_NOT_FOUND},
        {"\\PIPE\\NO\\SUCH\\FOLDER", PIPE_NOT_FOUND},
        {"\\\\SERVER\\PIPE\\QUORVANE\\SERVER", PIPE_REMOTE_NAME},
        {"\\PIPE\\..\\X", EINVAL},
    };
    for (const auto& c : cases) {
        Status status;
        const auto started = Clock::now();
        EXPECT_FALSE(openPipe(c.name, &status, 5000)) << c.name;
        EXPECT_EQ(c.code, status.code) << c.name << ": " << status.message;
        EXPECT_LT(Clock::now() - started, 1s) << c.name;
    }
    PipeServer server;
    // create refuses a server-qualified name and leaves the server closed.
    EXPECT_EQ(PIPE_REMOTE_NAME, server.create("\\\\SERVER\\PIPE\\X").code);
    EXPECT_FALSE(server.isOpen());
}

TEST(NamedPipe, ASecondServerForALiveNameIsRefused) {
    PipeServer first;
    ASSERT_TRUE(first.create(NAME).ok());
    PipeServer second;
    // The live first server makes create fail with EADDRINUSE.
    EXPECT_EQ(EADDRINUSE, second.create(NAME).code);

    // The refused attempt left the first server serving.
    UniqueFd client = openPipe(NAME);
    ASSERT_TRUE(client);
    EXPECT_TRUE(first.waitForClient(nullptr, 5000));

    first.close();
    // Once the first server has closed, the same PipeServer object can create the name.
    EXPECT_TRUE(second.create(NAME).ok());
}

TEST(NamedPipe, TheNameOfADeadServerIsServedAgain) {
    // The child creates the server and leaves by _exit, which skips destructors, so the socket
    // file is left behind with nobody serving it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PipeServer server;
        _exit(server.create(NAME).ok() ? 0 : 1);  // dies without closing
    }
    int waitStatus = 0;
    ASSERT_EQ(child, waitpid(child, &waitStatus, 0));
    ASSERT_TRUE(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0);
    const std::string path = mapObjectName(NAME, false).path;
    ASSERT_TRUE(exists(path)) << "the dead server's socket file is still there";

    Status status;
    // A leftover socket file with no server counts as not found, and at once, not as busy.
    EXPECT_FALSE(openPipe(NAME, &status, 5000));
    EXPECT_EQ(PIPE_NOT_FOUND, status.code);

    PipeServer server;
    // create takes over the stale name.
    ASSERT_TRUE(server.create(NAME).ok());
    UniqueFd client = openPipe(NAME);
    EXPECT_TRUE(client);
    EXPECT_TRUE(server.waitForClient(nullptr, 5000));
}

// A server of one client stops listening once it has it: later opens are busy at once,
// never left connected and unread; the name is free again once the server closes.
TEST(NamedPipe, AServerThatStoppedListeningIsBusyAtOnce) {
    PipeServer server;
    ASSERT_TRUE(server.create(NAME).ok());
    UniqueFd first = openPipe(NAME);
    ASSERT_TRUE(first);
    UniqueFd served = server.waitForClient(nullptr, 5000);
    ASSERT_TRUE(served);
    // Stops accepting after one client while the server stays open.
    server.stopListening();
    EXPECT_TRUE(server.isOpen());

    for (int attempt = 0; attempt < 3; ++attempt) {
        Status status;
        const auto started = Clock::now();
        // Each open fails within 1 s despite the 5000 ms bound.
        EXPECT_FALSE(openPipe(NAME, &status, 5000));
        EXPECT_EQ(PIPE_BUSY, status.code) << status.message;
        EXPECT_LT(Clock::now() - started, 1s);
    }
    // The first client is still served.
    ASSERT_TRUE(writeText(first.get(), "still here"));
    EXPECT_EQ(readSome(served.get()), "still here");

    // After close, opens report not found, and the same object can create the name again.
    server.close();
    Status status;
    EXPECT_FALSE(openPipe(NAME, &status, 5000));
    EXPECT_EQ(PIPE_NOT_FOUND, status.code) << status.message;
    EXPECT_TRUE(server.create(NAME).ok());
}

TEST(NamedPipe, CloseRemovesTheName) {
    PipeServer server;
    ASSERT_TRUE(server.create(NAME).ok());
    const std::string path = server.path();
    // Moving leaves the source closed. Closing the moved-to server removes both the socket file
    // and its ".lock" file.
    PipeServer moved = std::move(server);
    EXPECT_FALSE(server.isOpen());
    ASSERT_TRUE(moved.isOpen());
    moved.close();
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(path + ".lock"));
    Status status;
    EXPECT_FALSE(openPipe(NAME, &status));
    EXPECT_EQ(PIPE_NOT_FOUND, status.code);
}

TEST(NamedPipe, WaitingForAClientEndsOnShutdownOrTimeOut) {
    PipeServer server;
    ASSERT_TRUE(server.create(NAME).ok());

    Status status;
    const auto started = Clock::now();
    // A 50 ms limit with no client ends in ETIMEDOUT after at least 50 ms.
    EXPECT_FALSE(server.waitForClient(&status, 50));
    EXPECT_EQ(ETIMEDOUT, status.code);
    EXPECT_GE(Clock::now() - started, 50ms);

    auto waiting = std::async(std::launch::async, [&server] {
        Status result;
        // No timeout here, so only shutdown can end this wait.
        const bool got = bool(server.waitForClient(&result));
        return got ? 0 : result.code;
    });
    std::this_thread::sleep_for(50ms);
    // shutdown is called from another thread. The wait must end with ECANCELED within 5 s, and
    // every later wait fails the same way.
    server.shutdown();
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(5s));
    EXPECT_EQ(ECANCELED, waiting.get());
    EXPECT_FALSE(server.waitForClient(&status, 5000));
    EXPECT_EQ(ECANCELED, status.code) << "a stopped server stays stopped";
}

}  // namespace
}  // namespace qv
