// Event semaphores on a 32-bit word in shared (or private) memory, with futex wait and
// wake: one process posts, another waits, with or without a time limit. A posted
// semaphore stays posted until reset. The block's `readyEvent` and `closeEvent` fields
// hold the heap offsets of such words.
#pragma once
#include <cstdint>

namespace qv {

inline constexpr int WAIT_FOREVER = -1;

class EventSemaphore {
public:
    // Views an existing 4-byte, 4-aligned word (in the shared heap or elsewhere).
    explicit EventSemaphore(uint32_t* word) : word_(word) {}

    void post();
    void reset();
    bool isPosted() const;
    // Waits until posted or `timeoutMs` passes (WAIT_FOREVER: no limit).
    // Returns true when posted.
    bool wait(int timeoutMs) const;

private:
    uint32_t* word_;
};

}  // namespace qv
