// The TCP/IP listener: binds the configured address and port (port 0 = 7000, address
// 0 = every local address), listens with a backlog of 5 and hands each accepted socket
// to a new qvconn, which inherits it as its one extra descriptor; the agent then
// closes its own copy. The block's `name` describes the peer.
#pragma once
#include <cstdint>
#include <string>

#include "agent/agent_config.h"
#include "agent/connection_handoff.h"
#include "agent/listener.h"

namespace qv {

inline constexpr int TCPIP_BACKLOG = 5;
inline constexpr size_t TCPIP_LISTENER_RECORD_SIZE = 36;

// The port the listener binds for a configured `tcpipPort`.
uint16_t listeningPort(uint32_t tcpipPort);

// "host (a.b.c.d)" when the address (network order) has a host name that fits the
// block's name with its address, else "a.b.c.d".
std::string describePeer(uint32_t networkOrderAddress);

// The body of the TCP/IP listener thread; returns when stopped or on a failure (then
// with a 60 Hz tone, the running flag cleared, the bind or listen message shown
// through AGM_SHOW_ERROR, and the window notified).
void runTcpipListener(const HandoffContext& context, const AgentConfig& config, Listener& listener, const StopSignal& stop);

}  // namespace qv
