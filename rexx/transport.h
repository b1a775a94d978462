// The client's transports: the named-pipe hand-off with the agent, the TCP/IP target,
// opening a connection (named pipe: at once; TCP/IP: by the receive thread, which also
// does the TCP/IP hand-off), the receive threads, SendMessage and DispatchMessage.
// Messages are framed by the platform's message layer; one MessageSender per connection
// serialises whole messages from the REXX thread and the receive thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "rexx/connection.h"
#include "shared/message.h"

namespace qv::rexx {

inline constexpr char AGENT_PIPE_NAME[] = "\\PIPE\\QUORVANE\\SERVER";
inline constexpr uint16_t DEFAULT_TCP_PORT = 7000;
// The agent waits at most 30000 ms for qvconn before it answers; a hand-off that has
// not answered after twice that long has failed.
inline constexpr int HANDOFF_WAIT_MS = 60000;

enum class HandOff {
    Ready,    // the block that the agent sent is now the connection's block
    Refused,  // the agent answered something other than the ready reply
    Broken,   // the request could not be sent, the answer could not be read, or it held no valid block
};

struct PipeHandOffResult {
    Status open;  // failure: the agent's pipe could not be opened
    HandOff outcome = HandOff::Broken;
};

// Asks the agent on "\PIPE\QUORVANE\SERVER" for a connection; on Ready the block the
// agent sent has been stored in `connection`.
PipeHandOffResult requestPipeConnection(ClientConnection& connection);

enum class TcpTargetOutcome { Ready, HostNotFound };

// Stores the agent's IPv4 address (dotted text is taken as it is, other text is looked
// up as a host name) and port (the services entry "quorvane", else 7000, unless
// `portText` is given) in the block's `address` and `sessionCounter` fields.
TcpTargetOutcome prepareTcpTarget(ClientConnection& connection, const std::string& host, const std::string* portText);

// Opens the connection program's pipe named in the block and starts the receive thread.
Status openPipeTransport(ClientConnection& connection);

// Starts the TCP/IP receive thread, which connects and takes the hand-off, and waits
// until it has set up the transport or failed. True when the connection is open.
bool openTcpTransport(ClientConnection& connection);

enum class Delivery { NoTransport, Written, HeaderFailed, PayloadFailed };

// Hands one whole message to the transport and says how that went.
Delivery deliverMessage(ClientConnection& connection, const Message& message);

// Hands one whole message to the transport. 1 when the connection has no transport
// (nothing is sent), else 0; a failed write ends that message silently.
int SendMessage(ClientConnection& connection, const Message& message);

// Routes one received message (receive thread).
void DispatchMessage(ClientConnection& connection, Message message);

// WinClose's end of the named pipe: no further traffic either way; the receive thread
// sees the end and queues MSG_LOST.
void closePipeTransport(ClientConnection& connection);

}  // namespace qv::rexx
