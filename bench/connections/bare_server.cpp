// The baseline's bare server; see bare_server.h.
#include "bare_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "platform/message_channel.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"

namespace qv::bench {
namespace {

// The first pipe answers the handoff request; the second carries the connection, and the ready
// reply names it.
constexpr char SERVER_PIPE[] = "\\PIPE\\QVBENCH\\SERVER";
constexpr char CONNECTION_PIPE[] = "\\PIPE\\QVBENCH\\CONNECTION";
constexpr int LISTEN_BACKLOG = 16;

// The agent's ready reply: the header and a block that names the connection.
Message readyReply(uint32_t code, uint16_t kind, const std::string& name) {
    // The block is encoded into exactly CONNECTION_BLOCK_SIZE bytes, which become the body of the
    // message after the code.
    ConnectionBlock block;
    block.kind = kind;
    block.setName(name);
    std::vector<uint8_t> bytes(CONNECTION_BLOCK_SIZE);
    encodeBlock(block, bytes.data());
    return makeBytesMessage(code, std::move(bytes));
}

// Receives the client's MSG_CLOSE and answers it, as qvconn does.
bool answerClose(int fd, Framing framing, int timeoutMs) {
    // Succeeds only when the next message within the timeout is MSG_CLOSE and the echoed MSG_CLOSE
    // is sent.
    Message close;
    return MessageReader(fd, framing).receive(close, timeoutMs) == ReceiveStatus::Message &&
           close.header.code == MSG_CLOSE && MessageSender(fd).send(makeEmptyMessage(MSG_CLOSE));
}

UniqueFd listenOnLoopback(uint16_t& port) {
    // The address is zeroed, so the port is 0 and the kernel picks a free loopback port, which
    // getsockname reads back. Any failing step returns an empty fd and leaves port unchanged.
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!fd || bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd.get(), LISTEN_BACKLOG) != 0 || getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

BareServer::~BareServer() {
    // Joins a running serve thread so that the this it captured stays valid. The thread ends on
    // its own after the last connection or the first failure or timeout.
    if (thread_.joinable()) thread_.join();
}

bool BareServer::start(Transport transport, int connections, int timeoutMs) {
    address_.transport = transport;
    if (transport == Transport::NamedPipe) {
        // Both pipes exist before the thread starts, so a client may connect as soon as start
        // returns true.
        if (!serverPipe_.create(SERVER_PIPE).ok() || !connectionPipe_.create(CONNECTION_PIPE).ok()) return false;
        address_.pipeName = SERVER_PIPE;
        thread_ = std::thread([this, connections, timeoutMs] { servePipes(connections, timeoutMs); });
    } else {
        listening_ = listenOnLoopback(address_.port);
        if (!listening_) return false;
        thread_ = std::thread([this, connections, timeoutMs] { serveTcp(connections, timeoutMs); });
    }
    return true;
}

bool BareServer::finish() {
    if (thread_.joinable()) thread_.join();
    // allServed_ becomes true only when every connection completed; a timeout or unexpected
    // message ends serving early and leaves it false.
    return allServed_.load();
}

void BareServer::servePipes(int connections, int timeoutMs) {
    const Message reply = readyReply(HANDOFF_PIPE_READY, KIND_NPIPE, CONNECTION_PIPE);
    for (int i = 0; i < connections; ++i) {
        {
            // The handoff client is closed at the end of this block, before the connection pipe is
            // waited on.
            const UniqueFd client = serverPipe_.waitForClient(nullptr, timeoutMs);
            if (!client) return;
            Message request;
            if (MessageReader(client.get(), Framing::NamedPipe).receive(request, timeoutMs) != ReceiveStatus::Message ||
                request.header.code != HANDOFF_PIPE_REQUEST || !MessageSender(client.get()).send(reply))
                return;
        }
        const UniqueFd connection = connectionPipe_.waitForClient(nullptr, timeoutMs);
        if (!connection || !answerClose(connection.get(), Framing::NamedPipe, timeoutMs)) return;
    }
    allServed_ = true;
}

void BareServer::serveTcp(int connections, int timeoutMs) {
    const Message reply = readyReply(HANDOFF_TCPIP_READY, KIND_TCPIP, "localhost (127.0.0.1)");
    for (int i = 0; i < connections; ++i) {
        pollfd waiting{listening_.get(), POLLIN, 0};
        // Waits up to timeoutMs for a pending connection; a timeout or error ends serving.
        if (poll(&waiting, 1, timeoutMs) != 1) return;
        const UniqueFd connection(accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection || !MessageSender(connection.get()).send(reply) ||
            !answerClose(connection.get(), Framing::TcpIp, timeoutMs))
            return;
    }
    allServed_ = true;
}

}  // namespace qv::bench
