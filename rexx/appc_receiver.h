// The APPC transport of a connection. Its receive thread takes the hand-off from the
// agent's program "QUORVANE" through CPI-C (the agent answers with qvconn's process id
// p and the connection block), opens the two session conversations with qvconn's
// programs through the verb operations (it receives on the one its program
// "QUORVANE.p.RECV.REXX" allocated to "QUORVANE.p.SEND"; messages go out on the one
// "QUORVANE.p.SEND.REXX" allocated to "QUORVANE.p.RECV"), receives messages until qvconn
// closes or the session breaks, and takes the session down again. Set-up failures are
// told on standard error. A process holds at most one APPC session at a time.
#pragma once
#include <cstdint>

#include "rexx/connection.h"

namespace qv::rexx {

struct AppcSession;

// WinOpen on APPC: starts the receive thread and waits until the session is open or its
// set-up failed (the CPI-C waits of the hand-off end at the hand-off limit). True when
// the session is open: `handle` is then the send conversation and SendMessage sends on
// it. False, with `handle` -1, when the set-up failed or when this process already holds
// a session with an open connection; the session of a connection that WinClose has
// closed is taken back for this one.
bool openAppcTransport(ClientConnection& connection);

// The primary return code (as stored) of the last SEND_DATA that failed, 0 if none.
uint16_t lastSendFailure(const AppcSession& session);

// Ends a wait for the next message on the session's receive conversation (WinTerm, a
// reopening WinOpen, the end of the process): the receiving program is ended.
void interruptAppcReceiver(AppcSession& session);

}  // namespace qv::rexx
