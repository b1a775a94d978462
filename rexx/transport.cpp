// Hand-offs, transports, receive threads and message routing of a client connection;
// see transport.h.
#include "rexx/transport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include "platform/message_channel.h"
#include "platform/named_pipe.h"
#include "rexx/client_files.h"
#include "rexx/text.h"
#include "shared/byte_order.h"
#include "shared/message_codes.h"

namespace qv::rexx {
namespace {

constexpr int TCP_RECEIVE_BUFFER = 16384;
constexpr int TCP_SEND_BUFFER = 8192;

void setReceiveTimeout(int fd, int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

void setIntOption(int fd, int option, int value) { setsockopt(fd, SOL_SOCKET, option, &value, sizeof value); }

// True when a hand-off answer is `readyCode` with a block of the expected kind.
bool isReadyReply(const Message& reply, uint32_t readyCode, uint16_t kind) {
    if (reply.header.code != readyCode || reply.payload.size() != CONNECTION_BLOCK_SIZE + 1) return false;
    return hasBlockSignature(reply.payload.data()) && decodeBlock(reply.payload.data()).kind == kind;
}

void adoptBlock(ClientConnection& connection, const Message& reply) {
    std::lock_guard hold(connection.stateLock);
    std::memcpy(connection.block.data(), reply.payload.data(), CONNECTION_BLOCK_SIZE);
}

// The receive thread's last act: nothing will be queued or answered any more.
void receiverEnded(ClientConnection& connection) {
    connection.events.markEnded();
    connection.reply.markEnded();
}

// The transport broke: no more traffic, `handle` -1, the editing files closed, MSG_LOST
// for WinEvent.
void connectionLost(ClientConnection& connection, int fd) {
    ::shutdown(fd, SHUT_RDWR);
    setTransportHandle(connection, NO_TRANSPORT);
    closeClientFiles(connection);
    connection.events.append(makeEmptyMessage(MSG_LOST));
}

// Reads and routes messages until the transport ends or qvconn sends MSG_CLOSE.
// Returns true when it ended with MSG_CLOSE.
bool receiveUntilClosed(ClientConnection& connection, int fd, Framing framing) {
    for (;;) {
        Message message;
        if (receiveMessage(fd, framing, message) == ReceiveStatus::Ended) {
            connectionLost(connection, fd);
            return false;
        }
        const bool closing = message.header.code == MSG_CLOSE;
        // Files are closed before WinEvent can see the end.
        if (closing) closeClientFiles(connection);
        DispatchMessage(connection, std::move(message));
        if (closing) return true;
    }
}

void pipeReceiver(ClientConnection* connection, int fd) {
    receiveUntilClosed(*connection, fd, Framing::NamedPipe);
    receiverEnded(*connection);
}

// Connects to the agent's TCP/IP listener and takes its hand-off. Returns the socket
// of an open connection, or an invalid descriptor when the set-up failed.
UniqueFd connectTcp(ClientConnection& connection) {
    sockaddr_in agent{};
    agent.sin_family = AF_INET;
    {
        std::lock_guard hold(connection.stateLock);
        agent.sin_addr.s_addr = htonl(getU32Be(connection.block.data() + block_offset::address));
        agent.sin_port = htons(getU16Be(connection.block.data() + block_offset::sessionCounter));
    }
    UniqueFd socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socketFd) {
        std::fprintf(stderr, "SOCKET(): %s\n", std::strerror(errno));
        return {};
    }
    if (::connect(socketFd.get(), reinterpret_cast<const sockaddr*>(&agent), sizeof agent) != 0) {
        std::fprintf(stderr, "CONNECT(): %s\n", std::strerror(errno));
        return {};
    }
    setIntOption(socketFd.get(), SO_RCVBUF, TCP_RECEIVE_BUFFER);
    setIntOption(socketFd.get(), SO_SNDBUF, TCP_SEND_BUFFER);
    setReceiveTimeout(socketFd.get(), HANDOFF_WAIT_MS);
    Message reply;
    if (receiveMessage(socketFd.get(), Framing::TcpIp, reply) == ReceiveStatus::Ended) return {};
    if (!isReadyReply(reply, HANDOFF_TCPIP_READY, KIND_TCPIP)) return {};
    // An idle connection must never time out.
    setReceiveTimeout(socketFd.get(), 0);
    adoptBlock(connection, reply);
    return socketFd;
}

void tcpReceiver(ClientConnection* connection) {
    UniqueFd socketFd = connectTcp(*connection);
    if (!socketFd) {
        connection->ready.post();
        return;
    }
    const int fd = socketFd.get();
    {
        std::lock_guard hold(connection->stateLock);
        putU32Le(connection->block.data() + block_offset::handle, uint32_t(fd));
        connection->sender = std::make_unique<MessageSender>(fd);
        connection->transport = std::move(socketFd);
    }
    connection->events.markStarted();
    connection->reply.markStarted();
    connection->ready.post();

    const bool closedByPeer = receiveUntilClosed(*connection, fd, Framing::TcpIp);
    receiverEnded(*connection);
    if (!closedByPeer) return;
    // qvconn closed the connection: stay until WinClose (or WinTerm) lets go.
    connection->ready.wait(WAIT_FOREVER);
    connection->ready.reset();
    ::shutdown(fd, SHUT_RDWR);
    setTransportHandle(*connection, NO_TRANSPORT);
}

}  // namespace

PipeHandOffResult requestPipeConnection(ClientConnection& connection) {
    PipeHandOffResult result;
    UniqueFd agent = openPipe(AGENT_PIPE_NAME, &result.open);
    if (!agent) return result;
    setReceiveTimeout(agent.get(), HANDOFF_WAIT_MS);
    MessageSender request(agent.get());
    if (!request.send(makeEmptyMessage(HANDOFF_PIPE_REQUEST))) return result;
    Message reply;
    if (receiveMessage(agent.get(), Framing::NamedPipe, reply) == ReceiveStatus::Ended) return result;
    // Any answer but READY is a refusal; a READY whose block is not a named-pipe block
    // leaves the client without a block, as a failed read does.
    if (reply.header.code != HANDOFF_PIPE_READY) {
        result.outcome = HandOff::Refused;
        return result;
    }
    if (!isReadyReply(reply, HANDOFF_PIPE_READY, KIND_NPIPE)) return result;
    adoptBlock(connection, reply);
    result.outcome = HandOff::Ready;
    return result;
}

TcpTargetOutcome prepareTcpTarget(ClientConnection& connection, const std::string& host, const std::string* portText) {
    uint16_t port = DEFAULT_TCP_PORT;
    if (portText != nullptr) {
        port = uint16_t(static_cast<unsigned long>(decimalValue(*portText)) & 0xFFFFu);
    } else if (const servent* service = getservbyname("quorvane", "tcp")) {
        port = ntohs(uint16_t(service->s_port));
    }

    in_addr_t address = inet_addr(host.c_str());
    if (address == INADDR_NONE) {
        addrinfo wanted{};
        wanted.ai_family = AF_INET;
        wanted.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &wanted, &found) != 0 || found == nullptr) return TcpTargetOutcome::HostNotFound;
        address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        freeaddrinfo(found);
    }

    std::lock_guard hold(connection.stateLock);
    putU32Be(connection.block.data() + block_offset::address, ntohl(address));
    putU32Le(connection.block.data() + block_offset::sessionCounter, 0);
    putU16Be(connection.block.data() + block_offset::sessionCounter, port);
    return TcpTargetOutcome::Ready;
}

Status openPipeTransport(ClientConnection& connection) {
    Status status;
    UniqueFd pipe = openPipe(blockName(connection), &status);
    if (!pipe) return status;
    const int fd = pipe.get();
    {
        std::lock_guard hold(connection.stateLock);
        putU32Le(connection.block.data() + block_offset::handle, uint32_t(fd));
        connection.sender = std::make_unique<MessageSender>(fd);
        connection.transport = std::move(pipe);
    }
    connection.events.markStarted();
    connection.reply.markStarted();
    connection.receiver = std::thread(pipeReceiver, &connection, fd);
    return Status::success();
}

bool openTcpTransport(ClientConnection& connection) {
    connection.ready.reset();
    connection.receiver = std::thread(tcpReceiver, &connection);
    connection.ready.wait(WAIT_FOREVER);
    connection.ready.reset();
    return transportHandle(connection) != NO_TRANSPORT;
}

Delivery deliverMessage(ClientConnection& connection, const Message& message) {
    MessageSender* sender = nullptr;
    {
        std::lock_guard hold(connection.stateLock);
        const int32_t handle = int32_t(getU32Le(connection.block.data() + block_offset::handle));
        if (handle == NO_TRANSPORT || !connection.sender) return Delivery::NoTransport;
        sender = connection.sender.get();
    }
    // The sender lives as long as the record; its own lock keeps messages whole.
    switch (sender->sendTelling(message)) {
    case MessageSender::Outcome::Sent: return Delivery::Written;
    case MessageSender::Outcome::HeaderFailed: return Delivery::HeaderFailed;
    case MessageSender::Outcome::PayloadFailed: break;
    }
    return Delivery::PayloadFailed;
}

int SendMessage(ClientConnection& connection, const Message& message) {
    return deliverMessage(connection, message) == Delivery::NoTransport ? 1 : 0;
}

void DispatchMessage(ClientConnection& connection, Message message) {
    switch (message.header.code) {
    case MSG_EVENT:
    case MSG_CLOSE:
        connection.events.append(std::move(message));
        break;
    case MSG_MSGBOX_RESULT:
        connection.reply.put(message.text());
        break;
    case MSG_EDIT_REQUEST:
    case MSG_BROWSE_REQUEST:
        handleEditEcho(connection, message);
        break;
    case MSG_SAVE_BEGIN:
    case MSG_SAVE_DATA:
    case MSG_SAVE_END:
    case MSG_EDIT_CLOSED:
        handleSessionMessage(connection, message);
        break;
    default:
        break;
    }
}

void closePipeTransport(ClientConnection& connection) {
    std::lock_guard hold(connection.stateLock);
    if (connection.transport) ::shutdown(connection.transport.get(), SHUT_RDWR);
    putU32Le(connection.block.data() + block_offset::handle, uint32_t(NO_TRANSPORT));
}

}  // namespace qv::rexx
