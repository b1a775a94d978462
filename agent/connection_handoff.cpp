// The start of qvconn, the wait for it and the answer to the client.
#include "connection_handoff.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

#include "agent/agent_messages.h"
#include "platform/deadline.h"
#include "platform/event_semaphore.h"
#include "platform/process.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"

namespace qv {

namespace {

// How often the wait for readyEvent looks at the stop signal and at qvconn's end.
constexpr int READY_WAIT_SLICE_MS = 50;

bool hasEnded(int processEnd) {
    if (processEnd < 0) return false;
    pollfd watched{processEnd, POLLIN, 0};
    return poll(&watched, 1, 0) > 0;
}

// Waits for qvconn's post; a stop ends the wait early, and so does qvconn ending
// without having posted (`processEnd`: its pidfd, or -1 when there is none).
HandoffOutcome waitUntilReady(const SharedHeap& heap, uint32_t blockOffset, int processEnd, const StopSignal& stop) {
    EventSemaphore ready(reinterpret_cast<uint32_t*>(heap.at(blockOffset + uint32_t(BLOCK_READY_EVENT_AT), 4)));
    const Deadline deadline = Deadline::after(READY_WAIT_MS);
    for (;;) {
        if (ready.wait(std::min(deadline.pollTimeout(), READY_WAIT_SLICE_MS))) return HandoffOutcome::Ready;
        if (stop.raised()) return HandoffOutcome::Stopped;
        if (hasEnded(processEnd)) return ready.isPosted() ? HandoffOutcome::Ready : HandoffOutcome::Failed;
        if (deadline.passed()) return HandoffOutcome::Failed;
    }
}

// Watches the started qvconn on its own thread: when it ends, its block is reclaimed
// if it did not give it back, its session no longer counts against the service's limit,
// and the window redraws the session marks. A watch that could not see the end (no exit
// status) leaves the block and the count alone: qvconn may still run.
void watchChild(pid_t pid, const BlockTicket& block, const HandoffContext& context) {
    ChildWatcher watcher(pid, [blocks = context.blocks, block, notifications = context.notifications](pid_t, int status) {
        if (status >= 0) {
            blocks->reclaim(block);
            blocks->release(block);
        }
        if (notifications) notifications->notify(AGM_STATUS_CHANGED);
    });
    watcher.detach();
}

}  // namespace

void setHandoffReply(HeaderBytes& header, uint32_t code, uint32_t length, uint32_t param32) {
    putU32Le(&header[0], code);
    putU32Be(&header[4], length);
    putU32Le(&header[12], param32);
}

bool sendAll(int fd, const uint8_t* data, size_t size) {
    const Deadline deadline = Deadline::after(REPLY_SEND_MS);
    while (size > 0) {
        // Non-blocking per call: the descriptor's own mode is shared with the qvconn
        // that inherits a TCP/IP socket and stays as it is.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
        pollfd watched{fd, POLLOUT, 0};
        if (deadline.passed() || (poll(&watched, 1, deadline.pollTimeout()) < 0 && errno != EINTR)) return false;
    }
    return true;
}

ReplySender socketReply(int fd) {
    return [fd](const HeaderBytes& header, const uint8_t* block) {
        uint8_t reply[MESSAGE_HEADER_SIZE + CONNECTION_BLOCK_SIZE];
        std::copy(header.begin(), header.end(), reply);
        if (block == nullptr) return sendAll(fd, reply, MESSAGE_HEADER_SIZE);
        std::copy_n(block, CONNECTION_BLOCK_SIZE, reply + MESSAGE_HEADER_SIZE);
        return sendAll(fd, reply, sizeof reply);
    };
}

void refuseClient(const HandoffContext& context, const BlockTicket& block, std::atomic<uint32_t>* tally) {
    context.blocks->reclaim(block);
    if (tally != nullptr) ++*tally;
    if (context.notifications) context.notifications->notify(AGM_STATUS_CHANGED);
}

HandoffResult handOffConnection(const HandoffContext& context, const BlockTicket& block, HeaderBytes request,
                                const HandoffCodes& codes, int inheritFd, const StopSignal& stop, const ReplySender& reply) {
    HandoffResult result;
    uint8_t blockBytes[CONNECTION_BLOCK_SIZE];
    const SpawnResult started = spawnProgram(context.connProgram, {std::to_string(block.offset)}, inheritFd);
    if (started.status.ok()) {
        result.pid = started.pid;
        // Taken before the watcher can reap the child, so it names this process.
        const UniqueFd processEnd = processEndFd(started.pid);
        watchChild(started.pid, block, context);
        result.outcome = waitUntilReady(*context.heap, block.offset, processEnd.get(), stop);
        // The post counts only while the block is still the one this qvconn was given.
        if (result.outcome == HandoffOutcome::Ready && !context.blocks->read(block, blockBytes))
            result.outcome = HandoffOutcome::Failed;
    } else {
        // No process exists that could ever take the block: answer at once and reclaim it.
        context.blocks->reclaim(block);
        context.blocks->release(block);
    }

    if (result.outcome == HandoffOutcome::Ready) {
        setHandoffReply(request, codes.ready, uint32_t(CONNECTION_BLOCK_SIZE), block.offset);
        if (codes.processIdInParam16) putU16Be(&request[10], uint16_t(uint32_t(result.pid) & 0xFFFF));
        result.replied = reply(request, blockBytes);
    } else {
        setHandoffReply(request, codes.failed, 0, 0);
        result.replied = reply(request, nullptr);
    }
    if (context.notifications) context.notifications->notify(AGM_STATUS_CHANGED);
    return result;
}

}  // namespace qv
