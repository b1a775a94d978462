// Event semaphores: posting, resetting, bounded waits, and waking across threads and
// across processes through the shared heap.
#include "platform/event_semaphore.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/shared_heap.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Posting twice is harmless, and waiting does not consume the post: the event stays posted until
// reset. A zero timeout only polls.
TEST(EventSemaphore, StaysPostedUntilReset) {
    uint32_t word = 0;
    EventSemaphore event(&word);
    EXPECT_FALSE(event.isPosted());
    EXPECT_FALSE(event.wait(0));
    event.post();
    event.post();
    EXPECT_TRUE(event.isPosted());
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(WAIT_FOREVER)) << "a posted semaphore does not block";
    event.reset();
    EXPECT_FALSE(event.isPosted());
    EXPECT_FALSE(event.wait(0));
}

// The lower bound shows the wait does not return early. The upper bound is loose, allowing for
// slow machines.
TEST(EventSemaphore, ATimedWaitEndsWhenItsTimeIsUp) {
    uint32_t word = 0;
    EventSemaphore event(&word);
    const auto started = Clock::now();
    EXPECT_FALSE(event.wait(60));
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, 60ms);
    EXPECT_LT(waited, 2s);
}

// Four waiters, three with a 10-second limit and one unbounded. The 30 ms pause gives them time to
// start waiting before the single post, which must release all of them.
TEST(EventSemaphore, APostWakesEveryWaiter) {
    uint32_t word = 0;
    EventSemaphore event(&word);
    std::vector<std::future<bool>> waiters;
    for (int i = 0; i < 3; ++i) waiters.push_back(std::async(std::launch::async, [&event] { return event.wait(10000); }));
    waiters.push_back(std::async(std::launch::async, [&event] { return event.wait(WAIT_FOREVER); }));
    std::this_thread::sleep_for(30ms);
    const auto posted = Clock::now();
    event.post();
    for (auto& waiter : waiters) {
        ASSERT_EQ(std::future_status::ready, waiter.wait_for(5s));
        EXPECT_TRUE(waiter.get());
    }
    EXPECT_LT(Clock::now() - posted, 2s);
}

// `allocate` yields offsets into the heap, not pointers. The child inherits them through fork,
// opens the heap itself, and turns them into addresses with `at`.
TEST(EventSemaphore, WakesAcrossProcessesThroughTheSharedHeap) {
    SharedHeap agent;
    ASSERT_TRUE(agent.create().ok());
    const uint32_t ready = *agent.allocate(4);
    const uint32_t close = *agent.allocate(4);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As qvconn: open the heap on its own, post "ready", then wait for "close".
        SharedHeap conn;
        if (!conn.open().ok() || !conn.attach().ok()) _exit(2);
        EventSemaphore(reinterpret_cast<uint32_t*>(conn.at(ready, 4))).post();
        // Exit code 2 means the heap could not be opened, 1 that "close" never came, and 0
        // success. `_exit` skips the test framework's exit handling in the child.
        _exit(EventSemaphore(reinterpret_cast<uint32_t*>(conn.at(close, 4))).wait(10000) ? 0 : 1);
    }
    EXPECT_TRUE(EventSemaphore(reinterpret_cast<uint32_t*>(agent.at(ready, 4))).wait(10000));
    EventSemaphore(reinterpret_cast<uint32_t*>(agent.at(close, 4))).post();
    int waitStatus = 0;
    // Reaping the child also proves it saw "close" within its 10 seconds.
    ASSERT_EQ(child, waitpid(child, &waitStatus, 0));
    ASSERT_TRUE(WIFEXITED(waitStatus));
    EXPECT_EQ(0, WEXITSTATUS(waitStatus));
}

}  // namespace
}  // namespace qv
