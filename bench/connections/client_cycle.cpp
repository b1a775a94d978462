// One connection's client side; see client_cycle.h.
#include "client_cycle.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/deadline.h"
#include "platform/named_pipe.h"
#include "shared/message_codes.h"

namespace qv::bench {
namespace {

// Returns an empty UniqueFd when either the socket or the connect fails; the connect blocks with
// no deadline of its own, so only the ready reply's wait is bounded.
UniqueFd connectLoopback(uint16_t port) {
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!fd || connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

// Reads the hand-off reply; "" with the block filled in when it is `readyCode` with a block.
std::string readReady(MessageReader& reader, uint32_t readyCode, const Deadline& deadline, ConnectionBlock& block) {
    Message reply;
    // Waits only for what is left of the caller's deadline; a timeout, a closed pipe or anything
    // but a whole message counts as no reply.
    if (reader.receive(reply, deadline.pollTimeout()) != ReceiveStatus::Message) return "no hand-off reply";
    // A reply with the right code but a payload shorter than CONNECTION_BLOCK_SIZE is refused too,
    // so decodeBlock never reads past the payload.
    if (reply.header.code != readyCode || reply.payload.size() < CONNECTION_BLOCK_SIZE)
        return "hand-off refused (code " + std::to_string(reply.header.code) + ")";
    block = decodeBlock(reply.payload.data());
    return {};
}

void openPipeConnection(const Address& address, const Deadline& deadline, OpenConnection& open) {
    {
        // The server pipe lives only in this inner block, so it is closed before the pipe named in
        // the block is opened.
        const UniqueFd server = openPipe(address.pipeName);
        if (!server) {
            open.failure = "the server pipe does not open";
            return;
        }
        MessageReader reader(server.get(), Framing::NamedPipe);
        if (!MessageSender(server.get()).send(makeEmptyMessage(HANDOFF_PIPE_REQUEST))) {
            open.failure = "the hand-off request could not be sent";
            return;
        }
        open.failure = readReady(reader, HANDOFF_PIPE_READY, deadline, open.block);
        if (!open.failure.empty()) return;
    }
    // The name comes from the decoded block; this open takes no part of the deadline.
    open.fd = openPipe(open.block.nameText());
    if (!open.fd) {
        open.failure = "the connection's pipe " + open.block.nameText() + " does not open";
        return;
    }
    // Kept in `open` so that closeConnection reads the MSG_CLOSE answer through it.
    open.reader = std::make_unique<MessageReader>(open.fd.get(), Framing::NamedPipe);
}

void openTcpConnection(const Address& address, const Deadline& deadline, OpenConnection& open) {
    open.fd = connectLoopback(address.port);
    if (!open.fd) {
        open.failure = "no TCP/IP connection";
        return;
    }
    // On TCP/IP this one reader reads the ready reply and later the MSG_CLOSE answer on the same
    // socket.
    open.reader = std::make_unique<MessageReader>(open.fd.get(), Framing::TcpIp);
    // On a refused reply the socket stays open; callers go by `failure`.
    open.failure = readReady(*open.reader, HANDOFF_TCPIP_READY, deadline, open.block);
}

}  // namespace

OpenConnection openConnection(const Address& address, int timeoutMs) {
    OpenConnection open;
    const Deadline deadline = Deadline::after(timeoutMs);
    if (address.transport == Transport::NamedPipe) {
        openPipeConnection(address, deadline, open);
    } else {
        openTcpConnection(address, deadline, open);
    }
    return open;
}

bool closeConnection(OpenConnection& connection, int timeoutMs) {
    // A connection with no fd fails at once without waiting; a failed send returns false with the
    // fd still open.
    if (!connection.fd || !MessageSender(connection.fd.get()).send(makeEmptyMessage(MSG_CLOSE))) return false;
    Message answer;
    // Only a next message whose code is MSG_CLOSE counts; another message or a timeout gives
    // false, but the connection is closed either way.
    const bool answered =
        connection.reader->receive(answer, timeoutMs) == ReceiveStatus::Message && answer.header.code == MSG_CLOSE;
    connection.reader.reset();
    connection.fd.reset();
    return answered;
}

}  // namespace qv::bench
