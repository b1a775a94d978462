// The client's side of one connection, as libqvrexx.so makes it, for the connections
// benchmark. Named pipe: the server pipe opened, a hand-off request sent, the ready reply
// with its block read, the server pipe closed, and the pipe named in the block opened.
// TCP/IP: a connect, the ready reply read on the same socket. Closing sends MSG_CLOSE and
// waits for the MSG_CLOSE that answers it. The same steps run against the real qvagent
// and against the bare server of the baseline. Every wait is bounded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/message_channel.h"
#include "platform/unique_fd.h"
#include "shared/connection_block.h"

namespace qv::bench {

enum class Transport { NamedPipe, TcpIp };

// Where a client connects: the server pipe's name, or the TCP port on the loopback.
struct Address {
    Transport transport = Transport::NamedPipe;
    std::string pipeName;
    uint16_t port = 0;
};

// A connection that is handed off and open, or the reason it is not.
struct OpenConnection {
    UniqueFd fd;  // the connection's pipe, or the TCP/IP socket
    std::unique_ptr<MessageReader> reader;  // the socket's one reader, the hand-off reply's too
    ConnectionBlock block;
    std::string failure;  // empty when open
};

OpenConnection openConnection(const Address& address, int timeoutMs);

// Sends MSG_CLOSE and waits for qvconn's MSG_CLOSE; closes the connection. False when
// the answer did not come.
bool closeConnection(OpenConnection& connection, int timeoutMs);

}  // namespace qv::bench
