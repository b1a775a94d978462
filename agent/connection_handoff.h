// The hand-off every listener shares: a connection block in the shared heap, one
// qvconn process started with the block's heap offset as its only argument, a bounded
// wait for qvconn's readyEvent, and the answer to the client (the ready header and the
// 130 bytes, or the failure header alone).
//
// A block is allocated together with its two event words: the 130 bytes at the
// allocation's offset, `readyEvent` at +132 and `closeEvent` at +136 (their offsets are
// stored in the block), so the one free() that qvconn does at its end releases all three.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

#include "agent/notifications.h"
#include "agent/stop_signal.h"
#include "platform/shared_heap.h"
#include "shared/message_header.h"
#include "shared/session_counters.h"

namespace qv {

inline constexpr int READY_WAIT_MS = 30000;
inline constexpr size_t READY_EVENT_AT = 132;
inline constexpr size_t CLOSE_EVENT_AT = 136;
inline constexpr size_t BLOCK_ALLOCATION_SIZE = 140;
inline constexpr char CONN_PROGRAM_NAME[] = "qvconn";

// What the listeners share: the heap, where the session counters are, which program
// takes the connections, and where notifications go.
struct HandoffContext {
    SharedHeap* heap = nullptr;
    uint32_t countersOffset = 0;
    std::string connProgram = CONN_PROGRAM_NAME;  // a name beside the agent, or a path
    NotificationGatePtr notifications;
};

// Sub-allocates and fills a block for `service`: signature, kind, the service's session
// counter, both event words reset, `handle` and `name` as given. Empty when the heap
// is full.
std::optional<uint32_t> createConnectionBlock(const HandoffContext& context, uint16_t kind, Service service,
                                              int32_t handle = 0, const std::string& name = {});

// Sets the hand-off fields of a 16-byte header: `code`, `length` (big-endian) and
// `param32` (little-endian); the other bytes stay as they are.
void setHandoffReply(HeaderBytes& header, uint32_t code, uint32_t length, uint32_t param32);

enum class HandoffOutcome { Ready, Failed, Stopped };

struct HandoffResult {
    HandoffOutcome outcome = HandoffOutcome::Failed;
    pid_t pid = -1;  // the qvconn started, or -1
};

// Starts qvconn for the block (`inheritFd`, when >= 0, is the one descriptor it
// inherits), watches it end, waits up to READY_WAIT_MS for its readyEvent, then
// answers on `clientFd`: `request` with the ready fields and the block, or with the
// failure code alone. A stop during the wait also answers the failure. The block
// stays allocated (qvconn owns it) unless no process could be started at all.
HandoffResult handOffConnection(const HandoffContext& context, uint32_t blockOffset, int clientFd, HeaderBytes request,
                                uint32_t readyCode, uint32_t failedCode, int inheritFd, const StopSignal& stop);

// Writes all bytes to a socket (without SIGPIPE); false when the peer is gone.
bool sendAll(int fd, const uint8_t* data, size_t size);

}  // namespace qv
