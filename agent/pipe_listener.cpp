// The named-pipe listener's request loop.
#include "pipe_listener.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "agent/agent_messages.h"
#include "agent/client_workers.h"
#include "platform/named_pipe.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"

namespace qv {

namespace {

// Once a request has begun, how long its other bytes may take to arrive.
constexpr int REQUEST_REST_MS = 1000;

// Reads one 16-byte request; false when none came. A client that sends fewer bytes
// and then pauses or closes is judged by what it sent; a stop, a read error, or no
// request within PIPE_REQUEST_WAIT_MS counts as the client closing.
bool readRequest(int client, HeaderBytes& request, const StopSignal& stop) {
    size_t filled = 0;
    while (filled < request.size()) {
        const WaitResult waited = waitForDescriptor(client, POLLIN, stop, filled == 0 ? PIPE_REQUEST_WAIT_MS : REQUEST_REST_MS);
        if (waited == WaitResult::Stopped || waited == WaitResult::Failed) return false;
        if (waited == WaitResult::TimedOut) break;
        const ssize_t n = read(client, request.data() + filled, request.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += size_t(n);
    }
    return filled > 0;
}

// Serves one client's requests until it closes, sends another code, stays silent or
// cannot take a reply, or until a stop.
void serveClient(const HandoffContext& context, int client, const StopSignal& stop) {
    for (;;) {
        HeaderBytes request{};
        if (!readRequest(client, request, stop) || getU32Le(request.data()) != HANDOFF_PIPE_REQUEST) return;

        const std::optional<BlockTicket> block = context.blocks->create(KIND_NPIPE, Service::NamedPipe);
        if (!block) {
            setHandoffReply(request, HANDOFF_PIPE_FAILED, 0, 0);
            if (!sendAll(client, request.data(), request.size())) return;
            continue;
        }
        const HandoffResult handed = handOffConnection(context, *block, request, {HANDOFF_PIPE_READY, HANDOFF_PIPE_FAILED},
                                                       -1, stop, socketReply(client));
        if (handed.outcome == HandoffOutcome::Stopped || !handed.replied) return;
    }
}

}  // namespace

void runPipeListener(const HandoffContext& context, Listener& listener, const StopSignal& stop) {
    PipeServer server;
    if (server.create(PIPE_SERVER_NAME).ok()) {
        ClientWorkers workers;
        for (;;) {
            if (!workers.waitForRoom(stop)) return;
            const WaitResult waited = waitForDescriptor(server.listeningFd(), POLLIN, stop);
            if (waited == WaitResult::Stopped) return;
            if (waited == WaitResult::Failed) break;
            Status accepted;
            UniqueFd client = server.waitForClient(&accepted, 0);
            if (!client) {
                if (accepted.code == ETIMEDOUT || accepted.code == EAGAIN || accepted.code == ECONNABORTED) continue;
                break;
            }
            workers.start([&context, &stop, fd = client.release()] {
                const UniqueFd served(fd);
                serveClient(context, served.get(), stop);
            });
        }
    }
    listener.markStopped();
    if (context.notifications) context.notifications->notify(AGM_STATUS_CHANGED);
}

}  // namespace qv
