// The shared heap "\SHAREMEM\QUORVANE": a 16384-byte file under the runtime directory,
// mapped shared by the agent (which creates it), qvconn and tests. Inside it, a
// first-fit sub-allocator manages a 16320-byte area; every "address" is an offset
// from the start of the mapping. A process-shared robust mutex guards the allocator,
// so a process that dies holding it does not wedge the others.
//
// Layout: the first 64 bytes are the heap's own control area (magic, area size, mutex);
// the 16320-byte sub-allocation area follows, tiled by blocks that each begin with an
// 8-byte header (size including the header, then a free or used tag, little-endian).
// Allocations are zero-filled and rounded up to 8 bytes, so every offset handed out is
// 8-aligned. Each change to the tiling is a single word write, so a process killed in
// the middle of one leaves a heap the next holder of the mutex can go on with.
// The creator holds a lock on the file while it lives: a second agent is refused, and
// the file of an agent that died is recognised as stale and replaced.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"
#include "shared/session_counters.h"

namespace qv {

inline constexpr size_t SHARED_HEAP_SIZE = 16384;
inline constexpr size_t SHARED_HEAP_AREA = 16320;
inline constexpr size_t SHARED_HEAP_AREA_START = SHARED_HEAP_SIZE - SHARED_HEAP_AREA;
inline constexpr char SHARED_HEAP_NAME[] = "\\SHAREMEM\\QUORVANE";

class SharedHeap {
public:
    SharedHeap() = default;
    SharedHeap(SharedHeap&&) noexcept;
    SharedHeap& operator=(SharedHeap&&) noexcept;
    SharedHeap(const SharedHeap&) = delete;
    SharedHeap& operator=(const SharedHeap&) = delete;
    ~SharedHeap();  // unmaps; the creator also removes the file

    // Agent: creates the heap (a stale file of a dead agent is replaced; a live agent's
    // heap is refused with EEXIST) and sets up an empty sub-allocation area.
    Status create();
    // Other processes: opens the existing heap (fails when there is none) ...
    Status open();
    // ... and checks that it holds an initialised sub-allocation area.
    Status attach();

    // Sub-allocates `size` zero-filled bytes; empty when the heap is exhausted, `size`
    // is 0, or the heap is not attached.
    std::optional<uint32_t> allocate(size_t size);
    // Returns an allocation to the heap. Offsets that are not a live allocation are ignored.
    void free(uint32_t offset);
    // With the heap locked, so that no process allocates or frees meanwhile: calls
    // `visit` with the bytes and the (rounded) size of the live allocation at `offset`,
    // and frees the allocation when `visit` returns true. False when no live allocation
    // begins at `offset`. `visit` must not call into the heap.
    bool visitAllocation(uint32_t offset, const std::function<bool(uint8_t* bytes, size_t size)>& visit);

    // The byte at `offset`, or nullptr when offset..offset+size is not wholly inside the
    // sub-allocation area (the control area is never handed out).
    uint8_t* at(uint32_t offset, size_t size = 1) const;
    bool contains(uint32_t offset, size_t size) const;
    bool isOpen() const { return base_ != nullptr; }

    // Bytes still free in the sub-allocation area, not counting block headers (for tests
    // and diagnostics).
    size_t freeBytes() const;
    // Bytes the live allocations take, their headers included: unlike freeBytes, the
    // same for the same allocations wherever they lie, however the free space is split
    // (for tests and diagnostics).
    size_t usedBytes() const;

private:
    void release();

    uint8_t* base_ = nullptr;
    bool creator_ = false;
    bool attached_ = false;
    UniqueFd lock_;  // creator only: the heap file, locked while this agent lives
    std::string path_;
};

// Session counts, kept as u16 at `countersOffset` + 2 + 2*service in the heap.
// Updates are atomic; a decrement never goes below zero and an increment never wraps.
// The word must be 2-aligned (offsets from allocate() are); a misaligned one is left alone.
void incrementSessionCount(uint8_t* counterWord);
void decrementSessionCount(uint8_t* counterWord);
uint16_t readSessionCount(const uint8_t* counterWord);

// A qvconn's count of its own session together with its block's session mark: counting
// raises the count and then sets the mark; uncounting clears the mark and then lowers
// the count, so that a process killed in between leaves at worst one count too many,
// never one too few. Both words may be null (then nothing happens to that word).
void countBlockSession(uint8_t* counterWord, uint8_t* sessionMark);
void uncountBlockSession(uint8_t* counterWord, uint8_t* sessionMark);
// True while the mark says the block's session is counted.
bool blockSessionCounted(const uint8_t* sessionMark);

}  // namespace qv
