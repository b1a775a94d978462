// Creating and releasing the agent's shared heap and session counters.
#include "agent_runtime.h"

#include <cerrno>

namespace qv {

// The counters are returned only if allocateCounters succeeded. The heap itself is released by
// heap_'s own destructor, which runs after this body.
AgentRuntime::~AgentRuntime() {
    if (countersAllocated_) heap_.free(countersOffset_);
}

int AgentRuntime::createHeap(Status* why) {
    Status ignored;
    // A null `why` binds the reference to a local, so the status is set the same way whether or
    // not the caller asked for it.
    Status& result = why != nullptr ? *why : ignored;
    result = heap_.create();
    return result.ok() ? 0 : EXIT_HEAP_ALLOCATION_FAILED;
}

int AgentRuntime::allocateCounters(Status* why) {
    Status ignored;
    Status& result = why != nullptr ? *why : ignored;
    const std::optional<uint32_t> counters = heap_.allocate(SESSION_COUNTERS_SIZE);
    if (!counters) {
        result = Status::failure(ENOMEM, "the shared heap has no room for the session counters");
        return EXIT_HEAP_SETUP_FAILED;
    }
    countersOffset_ = *counters;
    countersAllocated_ = true;
    result = Status::success();
    return 0;
}

int AgentRuntime::open(Status* why) {
    const int created = createHeap(why);
    // Counters are only allocated once the heap exists; a heap failure returns 99 without trying
    // them.
    return created != 0 ? created : allocateCounters(why);
}

uint16_t AgentRuntime::sessionCount(Service service) const {
    // Before allocation there is no record to read, so every service reads as zero sessions.
    if (!countersAllocated_) return 0;
    return readSessionCount(heap_.at(countersOffset_ + uint32_t(sessionCounterOffset(service)), 2));
}

}  // namespace qv
