// The client's transports: the named-pipe hand-off with the agent, the TCP/IP target,
// opening a connection (named pipe: at once; TCP/IP: by the receive thread, which also
// does the TCP/IP hand-off), the pipe and TCP/IP receive threads, SendMessage and
// DispatchMessage. The APPC transport is appc_receiver.h.
// Messages are framed by the platform's message layer; one MessageSender per connection
// serialises whole messages from the REXX thread and the receive thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "rexx/connection.h"
#include "shared/message.h"

namespace qv::rexx {

inline constexpr char AGENT_PIPE_NAME[] = "\\PIPE\\QUORVANE\\SERVER";
inline constexpr uint16_t DEFAULT_TCP_PORT = 7000;
// The agent waits at most 30000 ms for qvconn before it answers; a hand-off (the TCP/IP
// connect included) that has not answered after twice that long has failed.
inline constexpr int HANDOFF_WAIT_MS = 60000;
// The environment variable that sets another hand-off limit in milliseconds (tests).
inline constexpr char HANDOFF_WAIT_VARIABLE[] = "QUORVANE_HANDOFF_WAIT_MS";
// "ERROR TCPIP 1112" (or "ERROR APPC 1112"): the receivers on TCP/IP and APPC skip
// payloads above 32768 bytes, so a message that would carry more is not sent there (nor
// anything else of that call).
inline constexpr int MESSAGE_TOO_LONG = 1112;

// The hand-off limit: QUORVANE_HANDOFF_WAIT_MS when it holds a positive number, else
// HANDOFF_WAIT_MS.
int handOffWaitMs();

// The error area of a connection kind: "NPIPES", "TCPIP" or "APPC".
const char* transportArea(uint16_t kind);

// True when the connection's receiver takes the whole of `message`: always on the named
// pipe; on TCP/IP and APPC only payloads of at most 32768 bytes.
bool fitsTransport(const ClientConnection& connection, const Message& message);

// "ERROR TCPIP 1112" (or its APPC form) when one of `messages` does not fit the
// connection's transport; else the empty text, and the messages may be sent.
std::string tooLongError(const ClientConnection& connection, const std::vector<Message>& messages);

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

// Starts the TCP/IP receive thread, which connects and takes the hand-off within the
// hand-off limit, and waits until it has set up the transport or failed. True when the
// connection is open.
bool openTcpTransport(ClientConnection& connection);

// WinClose on TCP/IP and APPC: lets the receive thread finish once qvconn's MSG_CLOSE is
// in, and waits for it when that has already happened, so `handle` is settled on return.
void letReceiverFinish(ClientConnection& connection);

enum class Delivery { NoTransport, TooLong, Written, HeaderFailed, PayloadFailed };

// Hands one whole message to the transport and says how that went. A message the
// transport's receiver would not take whole (fitsTransport) is not sent (TooLong).
Delivery deliverMessage(ClientConnection& connection, const Message& message);

// Hands one whole message to the transport. 1 when nothing was sent (no transport, or
// too long for it), else 0; a failed write ends that message silently.
int SendMessage(ClientConnection& connection, const Message& message);

// Routes one received message (receive thread).
void DispatchMessage(ClientConnection& connection, Message message);

// WinClose's end of the named pipe: no further traffic either way; the receive thread
// sees the end and queues MSG_LOST.
void closePipeTransport(ClientConnection& connection);

}  // namespace qv::rexx
