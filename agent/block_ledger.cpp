// Making, reading and reclaiming the agent's connection blocks by generation.
#include "block_ledger.h"

#include <algorithm>

#include "platform/event_semaphore.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"

namespace qv {

namespace {

// Points at one of the event words kept inside the block's own allocation, at a fixed distance
// from its start, so an EventSemaphore can work on it in place.
uint32_t* eventWord(uint8_t* allocation, size_t at) { return reinterpret_cast<uint32_t*>(allocation + at); }

// True when the allocation is a block of the ledger's with `generation`.
bool isGeneration(const uint8_t* allocation, size_t size, uint32_t generation) {
    // The size test comes first, so a smaller allocation now sitting at the offset is never read
    // past its end; only a large enough allocation whose little-endian stamp equals the ticket's
    // counts as the same block.
    return size >= BLOCK_ALLOCATION_SIZE && getU32Le(allocation + BLOCK_GENERATION_AT) == generation;
}

}  // namespace

BlockLedger::BlockLedger(SharedHeap& heap, uint32_t countersOffset) : heap_(&heap), countersOffset_(countersOffset) {}

std::optional<BlockTicket> BlockLedger::create(uint16_t kind, Service service, int32_t handle, const std::string& name) {
    std::lock_guard hold(lock_);
    if (heap_ == nullptr) return std::nullopt;
    // For example, a TCP/IP or APPC block is made only while the free room covers this block plus
    // four more, five times BLOCK_HEAP_ROOM; a named-pipe block only needs the allocation itself
    // to succeed.
    if (service != Service::NamedPipe && heap_->freeBytes() < BLOCK_HEAP_ROOM * (1 + NPIPE_RESERVED_BLOCKS))
        return std::nullopt;
    const std::optional<uint32_t> offset = heap_->allocate(BLOCK_ALLOCATION_SIZE);
    if (!offset) return std::nullopt;
    // Generation 0 is what a zero-filled allocation holds; it never names a block.
    if (++lastGeneration_ == 0) ++lastGeneration_;
    const BlockTicket ticket{*offset, lastGeneration_, service};

    ConnectionBlock block;
    block.kind = kind;
    block.handle = handle;
    // `address` stays 0: every reference into the heap is an offset here, so there is no
    // base address to record, and no component reads the field.
    block.sessionCounter = countersOffset_ + uint32_t(sessionCounterOffset(service));
    // The event words are recorded as heap offsets into this same allocation, so any process
    // mapping the heap can find them.
    block.closeEvent = *offset + uint32_t(BLOCK_CLOSE_EVENT_AT);
    block.readyEvent = *offset + uint32_t(BLOCK_READY_EVENT_AT);
    block.setName(name);
    uint8_t* allocation = heap_->at(*offset, BLOCK_ALLOCATION_SIZE);
    encodeBlock(block, allocation);
    // The reset is needed because the allocation may still hold the posted state of an earlier
    // block at this offset.
    EventSemaphore(eventWord(allocation, BLOCK_CLOSE_EVENT_AT)).reset();
    EventSemaphore(eventWord(allocation, BLOCK_READY_EVENT_AT)).reset();
    // Stamp and session mark are written under the lock after the block is encoded, so read and
    // reclaim here never meet a half-made block.
    putU32Le(allocation + BLOCK_GENERATION_AT, ticket.generation);
    putU32Le(allocation + BLOCK_SESSION_MARK_AT, 0);
    return ticket;
}

bool BlockLedger::read(const BlockTicket& block, uint8_t* out) {
    std::lock_guard hold(lock_);
    if (heap_ == nullptr) return false;
    bool current = false;
    heap_->visitAllocation(block.offset, [&](uint8_t* bytes, size_t size) {
        current = isGeneration(bytes, size, block.generation);
        if (current) std::copy_n(bytes, CONNECTION_BLOCK_SIZE, out);
        // Returning false leaves the allocation in place; read only copies.
        return false;
    });
    return current;
}

bool BlockLedger::reclaim(const BlockTicket& block) {
    std::lock_guard hold(lock_);
    if (heap_ == nullptr) return false;
    bool freed = false;
    bool counted = false;
    heap_->visitAllocation(block.offset, [&](uint8_t* bytes, size_t size) {
        freed = isGeneration(bytes, size, block.generation);
        counted = freed && blockSessionCounted(bytes + BLOCK_SESSION_MARK_AT);
        // True only for the ticket's own block, which is what frees it; a block already given back
        // or reused is left untouched.
        return freed;
    });
    // The count is lowered after the visit, and only when the mark showed the session was still
    // counted, so it is never lowered twice.
    if (counted) decrementSessionCount(heap_->at(countersOffset_ + uint32_t(sessionCounterOffset(block.service)), 2));
    return freed;
}

bool BlockLedger::admit(BlockTicket& block, int32_t limit) {
    std::lock_guard hold(lock_);
    int32_t& admitted = admitted_[size_t(block.service)];
    // A ticket already admitted returns true without counting again; with limit 2 and 2 admitted,
    // a new ticket gets false.
    if (block.admitted || admitted >= limit) return block.admitted;
    ++admitted;
    block.admitted = true;
    return true;
}

void BlockLedger::release(const BlockTicket& block) {
    if (!block.admitted) return;
    std::lock_guard hold(lock_);
    int32_t& admitted = admitted_[size_t(block.service)];
    // Clamped so the count never drops below 0.
    admitted = std::max(admitted - 1, 0);
}

int32_t BlockLedger::admittedSessions(Service service) {
    std::lock_guard hold(lock_);
    return admitted_[size_t(service)];
}

void BlockLedger::close() {
    std::lock_guard hold(lock_);
    // Create, read and reclaim test heap_ under this same lock, so after this they return empty or
    // false without touching heap memory.
    heap_ = nullptr;
}

}  // namespace qv
