// The named-pipe listener's request loop.
#include "pipe_listener.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "agent/agent_messages.h"
#include "platform/named_pipe.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"

namespace qv {

namespace {

// Once a request has begun, how long its other bytes may take to arrive.
constexpr int REQUEST_REST_MS = 1000;

enum class ReadOutcome { Request, Closed, Stopped };

// Reads one 16-byte request. A client that sends fewer bytes and then pauses or
// closes is judged by what it sent; a read error counts as the client closing.
ReadOutcome readRequest(int client, HeaderBytes& request, size_t& filled, const StopSignal& stop) {
    filled = 0;
    while (filled < request.size()) {
        const WaitResult waited = waitForDescriptor(client, POLLIN, stop, filled == 0 ? -1 : REQUEST_REST_MS);
        if (waited == WaitResult::Stopped) return ReadOutcome::Stopped;
        if (waited == WaitResult::TimedOut) break;
        if (waited == WaitResult::Failed) return ReadOutcome::Closed;
        const ssize_t n = read(client, request.data() + filled, request.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += size_t(n);
    }
    return filled == 0 ? ReadOutcome::Closed : ReadOutcome::Request;
}

enum class ClientOutcome { Disconnect, Stopped };

// Serves one client's requests until it closes, sends another code, or a stop.
ClientOutcome serveClient(const HandoffContext& context, int client, const StopSignal& stop) {
    for (;;) {
        HeaderBytes request{};
        size_t filled = 0;
        const ReadOutcome read = readRequest(client, request, filled, stop);
        if (read == ReadOutcome::Stopped) return ClientOutcome::Stopped;
        if (read == ReadOutcome::Closed || getU32Le(request.data()) != HANDOFF_PIPE_REQUEST) return ClientOutcome::Disconnect;

        const std::optional<uint32_t> block = createConnectionBlock(context, KIND_NPIPE, Service::NamedPipe);
        if (!block) {
            setHandoffReply(request, HANDOFF_PIPE_FAILED, 0, 0);
            sendAll(client, request.data(), request.size());
            continue;
        }
        const HandoffResult handed =
            handOffConnection(context, *block, client, request, HANDOFF_PIPE_READY, HANDOFF_PIPE_FAILED, -1, stop);
        if (handed.outcome == HandoffOutcome::Stopped) return ClientOutcome::Stopped;
    }
}

}  // namespace

void runPipeListener(const HandoffContext& context, Listener& listener, const StopSignal& stop) {
    PipeServer server;
    if (server.create(PIPE_SERVER_NAME).ok()) {
        for (;;) {
            const WaitResult waited = waitForDescriptor(server.listeningFd(), POLLIN, stop);
            if (waited == WaitResult::Stopped) return;
            if (waited == WaitResult::Failed) break;
            Status accepted;
            UniqueFd client = server.waitForClient(&accepted, 0);
            if (!client) {
                if (accepted.code == ETIMEDOUT || accepted.code == EAGAIN || accepted.code == ECONNABORTED) continue;
                break;
            }
            if (serveClient(context, client.get(), stop) == ClientOutcome::Stopped) return;
        }
    }
    listener.markStopped();
    if (context.notifications) context.notifications->notify(AGM_STATUS_CHANGED);
}

}  // namespace qv
