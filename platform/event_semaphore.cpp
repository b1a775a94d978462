// Event semaphores: a word that is 0 (reset) or 1 (posted), waited on with futexes.
// The futexes are not private, so waiters in other processes that map the word wake too.
#include "event_semaphore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv {

namespace {

constexpr uint32_t RESET = 0;
constexpr uint32_t POSTED = 1;

std::atomic_ref<uint32_t> wordOf(uint32_t* word) { return std::atomic_ref<uint32_t>(*word); }

timespec deadlineAfter(int timeoutMs) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + timeoutMs / 1000;
    deadline.tv_nsec = now.tv_nsec + long(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

// Sleeps while *word is still RESET, until woken or the absolute monotonic `deadline`
// (nullptr: none). Returns false once the deadline has passed.
bool sleepWhileReset(uint32_t* word, const timespec* deadline) {
    const long rc = syscall(SYS_futex, word, FUTEX_WAIT_BITSET, RESET, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
    return rc == 0 || errno != ETIMEDOUT;
}

}  // namespace

void EventSemaphore::post() {
    wordOf(word_).store(POSTED, std::memory_order_release);
    syscall(SYS_futex, word_, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void EventSemaphore::reset() { wordOf(word_).store(RESET, std::memory_order_release); }

bool EventSemaphore::isPosted() const { return wordOf(word_).load(std::memory_order_acquire) != RESET; }

bool EventSemaphore::wait(int timeoutMs) const {
    const bool limited = timeoutMs != WAIT_FOREVER;
    const timespec deadline = deadlineAfter(limited ? std::max(timeoutMs, 0) : 0);
    while (!isPosted()) {
        if (limited && timeoutMs <= 0) return false;
        if (!sleepWhileReset(word_, limited ? &deadline : nullptr)) return isPosted();
    }
    return true;
}

}  // namespace qv
