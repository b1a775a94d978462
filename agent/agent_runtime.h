// AgentRuntime: what the agent holds in the shared heap for its whole run: the heap
// itself (created at start-up; a stale one left by an agent that died is replaced)
// and the 8-byte SessionCounters record. Releasing it returns the counters and
// removes the heap's name; qvconn processes still attached keep their own mapping.
#pragma once
#include <cstdint>

#include "platform/result.h"
#include "platform/shared_heap.h"
#include "shared/session_counters.h"

namespace qv {

// Exit codes of a start-up that cannot set up the shared heap.
inline constexpr int EXIT_HEAP_ALLOCATION_FAILED = 99;
inline constexpr int EXIT_HEAP_SETUP_FAILED = 98;

class AgentRuntime {
public:
    AgentRuntime() = default;
    ~AgentRuntime();
    AgentRuntime(const AgentRuntime&) = delete;
    AgentRuntime& operator=(const AgentRuntime&) = delete;

    // Start-up, with the configuration read in between: creates the heap, then
    // sub-allocates the zeroed counters. Each returns 0, or the exit code for its
    // failure (`why` then says what failed).
    int createHeap(Status* why = nullptr);
    int allocateCounters(Status* why = nullptr);
    // Both, for callers that read no configuration in between.
    int open(Status* why = nullptr);

    SharedHeap& heap() { return heap_; }
    uint32_t countersOffset() const { return countersOffset_; }
    // A service's session count as qvconn processes keep it.
    uint16_t sessionCount(Service service) const;

private:
    SharedHeap heap_;
    uint32_t countersOffset_ = 0;
    bool countersAllocated_ = false;
};

}  // namespace qv
