// Block creation, the start of qvconn and the answer to the client.
#include "connection_handoff.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>

#include "agent/agent_messages.h"
#include "platform/event_semaphore.h"
#include "platform/process.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"

namespace qv {

namespace {

// How often the wait for readyEvent looks at the stop signal.
constexpr int READY_WAIT_SLICE_MS = 50;

uint32_t* eventWord(const SharedHeap& heap, uint32_t blockOffset, size_t at) {
    return reinterpret_cast<uint32_t*>(heap.at(blockOffset + uint32_t(at), 4));
}

// Waits for qvconn's post; a stop ends the wait early.
HandoffOutcome waitUntilReady(const SharedHeap& heap, uint32_t blockOffset, const StopSignal& stop) {
    EventSemaphore ready(eventWord(heap, blockOffset, READY_EVENT_AT));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READY_WAIT_MS);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (ready.wait(int(std::clamp<long long>(left.count(), 0, READY_WAIT_SLICE_MS)))) return HandoffOutcome::Ready;
        if (stop.raised()) return HandoffOutcome::Stopped;
        if (left.count() <= 0) return HandoffOutcome::Failed;
    }
}

void watchChild(pid_t pid, const NotificationGatePtr& notifications) {
    ChildWatcher watcher(pid, [notifications](pid_t, int) {
        if (notifications) notifications->notify(AGM_STATUS_CHANGED);
    });
    watcher.detach();
}

}  // namespace

std::optional<uint32_t> createConnectionBlock(const HandoffContext& context, uint16_t kind, Service service, int32_t handle,
                                              const std::string& name) {
    const std::optional<uint32_t> offset = context.heap->allocate(BLOCK_ALLOCATION_SIZE);
    if (!offset) return std::nullopt;
    ConnectionBlock block;
    block.kind = kind;
    block.handle = handle;
    // `address` stays 0: every reference into the heap is an offset here, so there is no
    // base address to record, and no component reads the field.
    block.sessionCounter = context.countersOffset + uint32_t(sessionCounterOffset(service));
    block.closeEvent = *offset + uint32_t(CLOSE_EVENT_AT);
    block.readyEvent = *offset + uint32_t(READY_EVENT_AT);
    block.setName(name);
    encodeBlock(block, context.heap->at(*offset, CONNECTION_BLOCK_SIZE));
    EventSemaphore(eventWord(*context.heap, *offset, CLOSE_EVENT_AT)).reset();
    EventSemaphore(eventWord(*context.heap, *offset, READY_EVENT_AT)).reset();
    return offset;
}

void setHandoffReply(HeaderBytes& header, uint32_t code, uint32_t length, uint32_t param32) {
    putU32Le(&header[0], code);
    putU32Be(&header[4], length);
    putU32Le(&header[12], param32);
}

bool sendAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

HandoffResult handOffConnection(const HandoffContext& context, uint32_t blockOffset, int clientFd, HeaderBytes request,
                                uint32_t readyCode, uint32_t failedCode, int inheritFd, const StopSignal& stop) {
    HandoffResult result;
    const SpawnResult started = spawnProgram(context.connProgram, {std::to_string(blockOffset)}, inheritFd);
    if (started.status.ok()) {
        result.pid = started.pid;
        watchChild(started.pid, context.notifications);
        result.outcome = waitUntilReady(*context.heap, blockOffset, stop);
    } else {
        // No process exists that could ever take the block: answer at once and reclaim it.
        context.heap->free(blockOffset);
    }

    if (result.outcome == HandoffOutcome::Ready) {
        setHandoffReply(request, readyCode, uint32_t(CONNECTION_BLOCK_SIZE), blockOffset);
        uint8_t reply[MESSAGE_HEADER_SIZE + CONNECTION_BLOCK_SIZE];
        std::copy(request.begin(), request.end(), reply);
        std::copy_n(context.heap->at(blockOffset, CONNECTION_BLOCK_SIZE), CONNECTION_BLOCK_SIZE, reply + MESSAGE_HEADER_SIZE);
        sendAll(clientFd, reply, sizeof reply);
    } else {
        setHandoffReply(request, failedCode, 0, 0);
        sendAll(clientFd, request.data(), request.size());
    }
    if (context.notifications) context.notifications->notify(AGM_STATUS_CHANGED);
    return result;
}

}  // namespace qv
