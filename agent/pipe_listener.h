// The named-pipe listener: serves "\PIPE\QUORVANE\SERVER", each client on its own
// worker thread (see ClientWorkers), several hand-off requests per client. A request
// (code 0x5001) gets a connection handed to a new qvconn, or HANDOFF_PIPE_FAILED when
// the heap has no room for a block; any other code, the client closing, or a client
// that sends no request for PIPE_REQUEST_WAIT_MS disconnects the client.
#pragma once
#include "agent/connection_handoff.h"
#include "agent/listener.h"

namespace qv {

inline constexpr char PIPE_SERVER_NAME[] = "\\PIPE\\QUORVANE\\SERVER";
// How long a connected client may stay silent before its next request.
inline constexpr int PIPE_REQUEST_WAIT_MS = 5000;

// The body of the named-pipe listener thread; returns when stopped or when the pipe
// cannot be served (then it clears the running flag and notifies the window).
void runPipeListener(const HandoffContext& context, Listener& listener, const StopSignal& stop);

}  // namespace qv
