// Bounded polling; see test_waits.h.
#include "test_waits.h"

#include <chrono>
#include <thread>

namespace qvtest {

bool eventually(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before any sleep, so a timeout of 0 still tests it once. The
    // deadline is checked only after a failed test.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace qvtest
