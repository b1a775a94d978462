// BlockLedger: the agent's bookkeeping of the connection blocks it makes. Each block is
// allocated with its two event words, a generation stamp and the session mark beside
// the 130 bytes (the layout is in shared/connection_block.h), so the agent can tell its
// own block from a later one at the same offset: a block that qvconn freed and the heap
// handed out again is never read for a ready reply, nor freed. When a qvconn ends
// without giving its block back (killed, crashed) the ledger frees the block and, if
// the session mark says that qvconn still counted its session, lowers the count.
// Listener threads and the watchers of qvconn processes share one ledger; closing it
// before the heap goes makes every later call do nothing. The one free() that qvconn
// does at its end releases the whole allocation.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/shared_heap.h"
#include "shared/connection_block.h"
#include "shared/session_counters.h"

namespace qv {

// Room one block takes in the heap: its allocation rounded to 8 bytes and the heap's
// 8-byte header.
inline constexpr size_t BLOCK_HEAP_ROOM = (BLOCK_ALLOCATION_SIZE + 7) / 8 * 8 + 8;
// A TCP/IP or APPC block (a client from the network) is made only while room for this
// many more blocks stays free, so the named-pipe service always finds room of its own.
inline constexpr size_t NPIPE_RESERVED_BLOCKS = 4;

// One block as the ledger made it.
struct BlockTicket {
    uint32_t offset = 0;
    uint32_t generation = 0;
    Service service = Service::NamedPipe;
    bool admitted = false;  // counted against its service's session limit
};

class BlockLedger {
public:
    BlockLedger(SharedHeap& heap, uint32_t countersOffset);
    BlockLedger(const BlockLedger&) = delete;
    BlockLedger& operator=(const BlockLedger&) = delete;

    // Sub-allocates and fills a block for `service`: signature, kind, the service's
    // session counter, both event words reset, `handle` and `name` as given, and a new
    // generation. Empty when the heap is full (for TCP/IP and APPC: when it would leave
    // less room than NPIPE_RESERVED_BLOCKS) or the ledger is closed.
    std::optional<BlockTicket> create(uint16_t kind, Service service, int32_t handle = 0, const std::string& name = {});
    // Copies the 130 bytes of `block` to `out` while it is still the ticket's block;
    // false when it was freed (and perhaps handed out again) meanwhile.
    bool read(const BlockTicket& block, uint8_t* out);
    // The process that took `block` has ended (or never started): frees the block if it
    // is still the ticket's, and lowers the service's session count if its session mark
    // says the process still counted it. True when it freed the block; a block given back already stays untouched.
    bool reclaim(const BlockTicket& block);
    // Counts the ticket's session against `limit` sessions of its service; false (and
    // nothing counted) when that many are admitted already.
    bool admit(BlockTicket& block, int32_t limit);
    // The session of an admitted ticket is over: its process ended or never started.
    void release(const BlockTicket& block);
    int32_t admittedSessions(Service service);
    // From now on every call does nothing (the heap is about to go).
    void close();

private:
    std::mutex lock_;
    SharedHeap* heap_;
    uint32_t countersOffset_;
    uint32_t lastGeneration_ = 0;
    std::array<int32_t, 3> admitted_{};  // by Service
};

}  // namespace qv
