// The hand-off every listener shares: a connection block in the shared heap (made by
// the BlockLedger), one qvconn process started with the block's heap offset as its only
// argument, a bounded wait for qvconn's readyEvent, and the answer to the client (the
// ready header and the 130 bytes, or the failure header alone). Every started qvconn
// is watched: when it ends, the ledger takes back a block it did not give back.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "agent/block_ledger.h"
#include "agent/notifications.h"
#include "agent/stop_signal.h"
#include "platform/shared_heap.h"
#include "shared/message_header.h"
#include "shared/session_counters.h"

namespace qv {

inline constexpr int READY_WAIT_MS = 30000;
// How long one reply may wait for a client that does not read.
inline constexpr int REPLY_SEND_MS = 2000;
inline constexpr char CONN_PROGRAM_NAME[] = "qvconn";

// Describes a TCP/IP peer by its IPv4 address (network order) for the block's `name`.
using PeerLookup = std::function<std::string(uint32_t networkOrderAddress)>;

// What the listeners share: the heap, where the session counters are, which program
// takes the connections, and where notifications go; the block ledger (the service
// thread makes it when none is given) and how TCP/IP peers are named (empty: the
// system's reverse look-up).
struct HandoffContext {
    SharedHeap* heap = nullptr;
    uint32_t countersOffset = 0;
    std::string connProgram = CONN_PROGRAM_NAME;  // a name beside the agent, or a path
    NotificationGatePtr notifications;
    std::shared_ptr<BlockLedger> blocks;
    PeerLookup lookUpPeer;
};

// Sets the hand-off fields of a 16-byte header: `code`, `length` (big-endian) and
// `param32` (little-endian); the other bytes stay as they are.
void setHandoffReply(HeaderBytes& header, uint32_t code, uint32_t length, uint32_t param32);

enum class HandoffOutcome { Ready, Failed, Stopped };

struct HandoffResult {
    HandoffOutcome outcome = HandoffOutcome::Failed;
    pid_t pid = -1;         // the qvconn started, or -1
    bool replied = false;   // the whole reply reached the client
};

// The reply codes of a transport. An APPC client reaches qvconn's transaction programs
// by qvconn's process id, so its ready reply carries the id's low 16 bits in `param16`
// (big-endian).
struct HandoffCodes {
    uint32_t ready = 0;
    uint32_t failed = 0;
    bool processIdInParam16 = false;
};

// How the answer reaches the client: the 16-byte header, then for a ready reply the
// 130 bytes of the block (`block` is null with the failure header); true when all of
// it went.
using ReplySender = std::function<bool(const HeaderBytes& header, const uint8_t* block)>;

// The sender on a socket (named pipe, TCP/IP): the reply in one sendAll.
ReplySender socketReply(int fd);

// Starts qvconn for the block (`inheritFd`, when >= 0, is the one descriptor it
// inherits), watches it end, waits up to READY_WAIT_MS for its readyEvent (less when
// qvconn ends first), then answers through `reply`: `request` with the ready fields and
// the block, or with the failure code alone. A stop during the wait also answers the
// failure. The block stays allocated (qvconn owns it) until qvconn frees it or ends;
// when no process could be started it is reclaimed at once.
HandoffResult handOffConnection(const HandoffContext& context, const BlockTicket& block, HeaderBytes request,
                                const HandoffCodes& codes, int inheritFd, const StopSignal& stop, const ReplySender& reply);

// A client turned away before any qvconn starts: its block goes back, the refusal is
// counted in `tally` (when given) and the window told.
void refuseClient(const HandoffContext& context, const BlockTicket& block, std::atomic<uint32_t>* tally);

// Writes all bytes to a socket (without SIGPIPE), waiting at most REPLY_SEND_MS for a
// peer that does not read; false when the peer is gone or the time ran out.
bool sendAll(int fd, const uint8_t* data, size_t size);

}  // namespace qv
