// Hand-offs, transports, receive threads and message routing of a client connection;
// see transport.h.
#include "rexx/transport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

#include "platform/deadline.h"
#include "platform/message_channel.h"
#include "platform/named_pipe.h"
#include "rexx/call_result.h"
#include "rexx/client_files.h"
#include "rexx/receive_loop.h"
#include "rexx/text.h"
#include "shared/byte_order.h"
#include "shared/message_codes.h"

namespace qv::rexx {
namespace {

// Applied to the TCP/IP socket after it has connected.
constexpr int TCP_RECEIVE_BUFFER = 16384;
constexpr int TCP_SEND_BUFFER = 8192;

// The setsockopt result is not checked; a refused size leaves the system default.
void setIntOption(int fd, int option, int value) { setsockopt(fd, SOL_SOCKET, option, &value, sizeof value); }

// True when a hand-off answer is `readyCode` with a block of the expected kind.
bool isReadyReply(const Message& reply, uint32_t readyCode, uint16_t kind) {
    // A ready answer must carry exactly one connection block plus one byte, with the block
    // signature and the expected kind.
    if (reply.header.code != readyCode || reply.payload.size() != CONNECTION_BLOCK_SIZE + 1) return false;
    return hasBlockSignature(reply.payload.data()) && decodeBlock(reply.payload.data()).kind == kind;
}

void adoptBlock(ClientConnection& connection, const Message& reply) {
    std::lock_guard hold(connection.stateLock);
    // Copies only the block, leaving out the trailing byte of the payload, under stateLock because
    // other threads read the block.
    std::memcpy(connection.block.data(), reply.payload.data(), CONNECTION_BLOCK_SIZE);
}

// The receiving side of a pipe or socket read through `reader`.
ReceiveSide streamSide(MessageReader& reader) {
    // The lambdas refer to the reader, so it must outlive the loop. Both receiver functions keep
    // it on their own stack for that reason.
    return {[&reader](Message& message) { return reader.receive(message); },
            [fd = reader.fd()] { ::shutdown(fd, SHUT_RDWR); }};
}

void pipeReceiver(ClientConnection* connection, int fd) {
    MessageReader reader(fd, Framing::NamedPipe);
    receiveUntilClosed(*connection, streamSide(reader));
    receiverEnded(*connection);
}

// Connects `fd` to `agent`, waiting no longer than `deadline`.
bool connectWithin(int fd, const sockaddr_in& agent, const Deadline& deadline) {
    const int flags = fcntl(fd, F_GETFL);
    // The connect is made non-blocking so it can be bounded by the deadline. The original flags
    // are restored at the end.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&agent), sizeof agent) != 0) {
        if (errno != EINPROGRESS) return false;
        pollfd watched{fd, POLLOUT, 0};
        int ready;
        do {
            ready = poll(&watched, 1, deadline.pollTimeout());
        } while (ready < 0 && errno == EINTR);
        // A poll timeout sets ETIMEDOUT, so the caller's CONNECT() message on stderr names the
        // timeout.
        if (ready == 0) errno = ETIMEDOUT;
        if (ready <= 0) return false;
        int error = 0;
        socklen_t size = sizeof error;
        // A finished non-blocking connect reports its own outcome through SO_ERROR, which is
        // copied into errno for the caller's message.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
        if (error != 0) {
            errno = error;
            return false;
        }
    }
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Connects to the agent's TCP/IP listener and takes its hand-off, both within the
// hand-off limit. Returns the socket of an open connection, with `reader` holding what
// qvconn sent right behind the hand-off, or an invalid descriptor when the set-up failed.
UniqueFd connectTcp(ClientConnection& connection, std::optional<MessageReader>& reader) {
    // One deadline covers both the connect and the hand-off answer.
    const Deadline deadline = Deadline::after(handOffWaitMs());
    sockaddr_in agent{};
    agent.sin_family = AF_INET;
    {
        // Address and port are read under stateLock, since prepareTcpTarget writes them under it.
        std::lock_guard hold(connection.stateLock);
        agent.sin_addr.s_addr = htonl(connection.tcpAddress);
        agent.sin_port = htons(connection.tcpPort);
    }
    UniqueFd socketFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socketFd) {
        std::fprintf(stderr, "SOCKET(): %s\n", std::strerror(errno));
        return {};
    }
    if (!connectWithin(socketFd.get(), agent, deadline)) {
        std::fprintf(stderr, "CONNECT(): %s\n", std::strerror(errno));
        return {};
    }
    setIntOption(socketFd.get(), SO_RCVBUF, TCP_RECEIVE_BUFFER);
    setIntOption(socketFd.get(), SO_SNDBUF, TCP_SEND_BUFFER);
    // The reader is made before the hand-off is read, so any bytes qvconn sent right after it stay
    // buffered for the receive loop.
    reader.emplace(socketFd.get(), Framing::TcpIp);
    Message reply;
    // Returning an empty descriptor here closes the socket when socketFd goes out of scope.
    if (reader->receive(reply, deadline.pollTimeout()) != ReceiveStatus::Message) return {};
    if (!isReadyReply(reply, HANDOFF_TCPIP_READY, KIND_TCPIP)) return {};
    adoptBlock(connection, reply);
    return socketFd;
}

void tcpReceiver(ClientConnection* connection) {
    std::optional<MessageReader> reader;
    UniqueFd socketFd = connectTcp(*connection, reader);
    // On a failed set-up, setUp is still posted, so openTcpTransport's unbounded wait always ends.
    if (!socketFd) {
        connection->setUp.post();
        return;
    }
    const int fd = socketFd.get();
    {
        std::lock_guard hold(connection->stateLock);
        putU32Le(connection->block.data() + block_offset::handle, uint32_t(fd));
        connection->sender = std::make_unique<MessageSender>(fd);
        connection->transport = std::move(socketFd);
    }
    // The queues are started before setUp is posted, so the REXX thread finds them live when
    // openTcpTransport returns.
    connection->events.markStarted();
    connection->reply.markStarted();
    connection->setUp.post();

    const bool closedByPeer = receiveUntilClosed(*connection, streamSide(*reader));
    receiverEnded(*connection);
    // When the transport broke, receiveUntilClosed has already marked the handle closed, so the
    // thread simply ends.
    if (!closedByPeer) return;
    // qvconn closed the connection: stay until WinClose (or WinTerm) lets go.
    connection->letGo.wait(WAIT_FOREVER);
    ::shutdown(fd, SHUT_RDWR);
    setTransportHandle(*connection, NO_TRANSPORT);
}

}  // namespace

// The environment variable can only shorten the wait. For example, "500" gives 500 ms, while 0, a
// negative value, non-digits or a value above HANDOFF_WAIT_MS give the default.
int handOffWaitMs() {
    const char* text = std::getenv(HANDOFF_WAIT_VARIABLE);
    if (text == nullptr) return HANDOFF_WAIT_MS;
    const long value = decimalValue(text);
    return value > 0 && value <= HANDOFF_WAIT_MS ? int(value) : HANDOFF_WAIT_MS;
}

// Any kind other than named pipe or TCP/IP is reported as APPC.
const char* transportArea(uint16_t kind) {
    switch (kind) {
    case KIND_NPIPE: return "NPIPES";
    case KIND_TCPIP: return "TCPIP";
    default: return "APPC";
    }
}

bool fitsTransport(const ClientConnection& connection, const Message& message) {
    if (connectionKind(connection) == KIND_NPIPE) return true;
    // The smaller of the header length and the actual payload size is compared, so neither an
    // overstated nor an understated header is taken alone.
    return std::min(size_t(message.header.length), message.payload.size()) <= MAX_SOCKET_PAYLOAD;
}

std::string tooLongError(const ClientConnection& connection, const std::vector<Message>& messages) {
    for (const Message& message : messages) {
        // The first message that does not fit decides the error. An empty string means every
        // message fits.
        if (!fitsTransport(connection, message)) return errorText(transportArea(connectionKind(connection)), MESSAGE_TOO_LONG);
    }
    return {};
}

PipeHandOffResult requestPipeConnection(ClientConnection& connection) {
    // A failure before a usable answer leaves outcome at its default, and result.open carries the
    // pipe-open status.
    PipeHandOffResult result;
    const Deadline deadline = Deadline::after(handOffWaitMs());
    UniqueFd agent = openPipe(AGENT_PIPE_NAME, &result.open);
    if (!agent) return result;
    MessageSender request(agent.get());
    if (!request.send(makeEmptyMessage(HANDOFF_PIPE_REQUEST))) return result;
    Message reply;
    // A temporary reader is used because the agent pipe is closed when this function returns.
    if (MessageReader(agent.get(), Framing::NamedPipe).receive(reply, deadline.pollTimeout()) != ReceiveStatus::Message) return result;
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
        // A given port text is taken modulo 65536 like any number, so non-digits give port 0.
        // Without a text, the services entry quorvane/tcp is used, then DEFAULT_TCP_PORT.
        port = uint16_t(static_cast<unsigned long>(decimalValue(*portText)) & 0xFFFFu);
    } else if (const servent* service = getservbyname("quorvane", "tcp")) {
        port = ntohs(uint16_t(service->s_port));
    }

    // Dotted-decimal text is used directly. Otherwise the first IPv4 result of getaddrinfo is
    // taken.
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
    // The block gets the address big-endian. The four bytes at sessionCounter are zeroed, then the
    // port is written big-endian into their first two.
    putU32Be(connection.block.data() + block_offset::address, ntohl(address));
    putU32Le(connection.block.data() + block_offset::sessionCounter, 0);
    putU16Be(connection.block.data() + block_offset::sessionCounter, port);
    // Host-order copies that connectTcp turns back into network order.
    connection.tcpAddress = ntohl(address);
    connection.tcpPort = port;
    return TcpTargetOutcome::Ready;
}

Status openPipeTransport(ClientConnection& connection) {
    Status status;
    // The pipe is named from the connection block, which requestPipeConnection filled from the
    // agent's answer.
    UniqueFd pipe = openPipe(blockName(connection), &status);
    if (!pipe) return status;
    const int fd = pipe.get();
    {
        std::lock_guard hold(connection.stateLock);
        putU32Le(connection.block.data() + block_offset::handle, uint32_t(fd));
        connection.sender = std::make_unique<MessageSender>(fd);
        connection.transport = std::move(pipe);
    }
    // The queues are started before the receive thread exists, so nothing it queues meets an
    // unstarted queue.
    connection.events.markStarted();
    connection.reply.markStarted();
    connection.receiver = std::thread(pipeReceiver, &connection, fd);
    return Status::success();
}

bool openTcpTransport(ClientConnection& connection) {
    // Both events are reset so posts from an earlier session cannot end this wait or release the
    // new thread early.
    connection.setUp.reset();
    connection.letGo.reset();
    connection.receiver = std::thread(tcpReceiver, &connection);
    // The thread's set-up ends within the hand-off limit, and it always posts.
    connection.setUp.wait(WAIT_FOREVER);
    return transportHandle(connection) != NO_TRANSPORT;
}

void letReceiverFinish(ClientConnection& connection) {
    connection.letGo.post();
    // Joins only once the event queue has ended, which receiverEnded does before the thread waits
    // for letGo. A thread still reading is left running.
    if (connection.events.hasEnded() && connection.receiver.joinable()) connection.receiver.join();
}

Delivery deliverMessage(ClientConnection& connection, const Message& message) {
    if (!fitsTransport(connection, message)) return Delivery::TooLong;
    MessageSender* sender = nullptr;
    {
        std::lock_guard hold(connection.stateLock);
        // The handle and sender are read under stateLock, and the send happens outside it so a
        // long write does not hold up other users of the lock.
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
    const Delivery delivery = deliverMessage(connection, message);
    // Only a missing transport or a message too long counts as failure (1). A header or payload
    // write failure still returns 0.
    return delivery == Delivery::NoTransport || delivery == Delivery::TooLong ? 1 : 0;
}

void DispatchMessage(ClientConnection& connection, Message message) {
    switch (message.header.code) {
    case MSG_EVENT:
    case MSG_CLOSE:
        // MSG_CLOSE reaches here only through calls other than receiveUntilClosed, which handles
        // it before dispatching.
        connection.events.append(std::move(message));
        break;
    case MSG_MSGBOX_RESULT:
        // The text wakes the WinMsgBox call waiting on the reply slot.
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
    // Codes not listed are dropped without notice.
    default:
        break;
    }
}

void closePipeTransport(ClientConnection& connection) {
    std::lock_guard hold(connection.stateLock);
    // Shutting down the pipe makes the receive thread's read end. The handle in the block is then
    // marked closed under the same lock.
    if (connection.transport) ::shutdown(connection.transport.get(), SHUT_RDWR);
    putU32Le(connection.block.data() + block_offset::handle, uint32_t(NO_TRANSPORT));
}

}  // namespace qv::rexx
