// The shared heap "\SHAREMEM\QUORVANE": a 16384-byte file under the runtime directory,
// mapped shared by the agent (which creates it), qvconn and tests. Inside it, a
// first-fit sub-allocator manages a 16320-byte area; every "address" is an offset
// from the start of the mapping. A process-shared robust mutex guards the allocator,
// so a process that dies holding it does not wedge the others.
//
// Layout: the first 64 bytes are the heap's own control area (magic, mutex, free-list
// head); the 16320-byte sub-allocation area follows. Allocations are zero-filled and
// rounded up to 8 bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/result.h"
#include "shared/session_counters.h"

namespace qv {

inline constexpr size_t SHARED_HEAP_SIZE = 16384;
inline constexpr size_t SHARED_HEAP_AREA = 16320;
inline constexpr char SHARED_HEAP_NAME[] = "\\SHAREMEM\\QUORVANE";

class SharedHeap {
public:
    SharedHeap() = default;
    SharedHeap(SharedHeap&&) noexcept;
    SharedHeap& operator=(SharedHeap&&) noexcept;
    SharedHeap(const SharedHeap&) = delete;
    SharedHeap& operator=(const SharedHeap&) = delete;
    ~SharedHeap();  // unmaps; the creator also removes the file

    // Agent: creates the heap (a stale file of a dead agent is replaced) and sets up
    // an empty sub-allocation area.
    Status create();
    // Other processes: opens the existing heap (fails when there is none) ...
    Status open();
    // ... and checks that it holds an initialised sub-allocation area.
    Status attach();

    // Sub-allocates `size` zero-filled bytes; empty when the heap is exhausted.
    std::optional<uint32_t> allocate(size_t size);
    // Returns an allocation to the heap. Unknown offsets are ignored.
    void free(uint32_t offset);

    // The byte at `offset`, or nullptr when offset+size lies outside the mapping.
    uint8_t* at(uint32_t offset, size_t size = 1) const;
    bool contains(uint32_t offset, size_t size) const;
    bool isOpen() const { return base_ != nullptr; }

    // Bytes still free in the sub-allocation area (for tests and diagnostics).
    size_t freeBytes() const;

private:
    uint8_t* base_ = nullptr;
    bool creator_ = false;
    bool attached_ = false;
    std::string path_;
};

// Session counts, kept as u16 at `countersOffset` + 2 + 2*service in the heap.
// Updates are atomic; a decrement never goes below zero.
void incrementSessionCount(uint8_t* counterWord);
void decrementSessionCount(uint8_t* counterWord);
uint16_t readSessionCount(const uint8_t* counterWord);

}  // namespace qv
