// The TCP/IP listener: binds the configured address and port (port 0 = 7000, address
// 0 = every local address, IPv6 ones too where the machine has IPv6), listens with a
// backlog of 5 and hands each accepted socket to a new qvconn, which inherits it as its
// one extra descriptor; the agent then closes its own copy. The block's `name` describes the peer. Each accepted connection
// is named and handed off on its own worker thread (see ClientWorkers), so neither a
// slow reverse look-up nor a slow qvconn holds up the next accept; a look-up that takes
// longer than PEER_LOOKUP_MS leaves the dotted address as the name. Only peers of the
// allow-list are admitted, and at most Max Sessions of them at once.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent/agent_config.h"
#include "agent/allow_list.h"
#include "agent/connection_handoff.h"
#include "agent/listener.h"

namespace qv {

inline constexpr int TCPIP_BACKLOG = 5;
inline constexpr size_t TCPIP_LISTENER_RECORD_SIZE = 36;
inline constexpr int PEER_LOOKUP_MS = 2000;

// Peers the listener turned away since its service started.
struct PeerRefusals {
    std::atomic<uint32_t> notAllowed{0};  // outside the allow-list: closed at once
    std::atomic<uint32_t> overLimit{0};   // beyond Max Sessions: answered with the hand-off failure
};

// Whom the listener admits: peers in `allowed`, at most `maxSessions` at once (the
// configuration's Max Sessions; 0 or less admits none). Refusals are counted in
// `refusals` when given.
struct TcpipAdmission {
    std::vector<Network> allowed;
    int32_t maxSessions = DEFAULT_MAX_SESSIONS;
    std::shared_ptr<PeerRefusals> refusals;
};

// The port the listener binds for a configured `tcpipPort`.
uint16_t listeningPort(uint32_t tcpipPort);

// "host (a.b.c.d)" when the address (network order) has a host name that fits the
// block's name with its address, else "a.b.c.d".
std::string describePeer(uint32_t networkOrderAddress);

// The body of the TCP/IP listener thread (peers named by `context.lookUpPeer`, or by
// describePeer when it is empty); returns when stopped or on a failure (then
// with a 60 Hz tone, the running flag cleared, the bind or listen message shown
// through AGM_SHOW_ERROR, and the window notified). A peer outside the allow-list is
// closed before any qvconn starts; one beyond the session limit gets the hand-off
// failure; either way the window is notified.
void runTcpipListener(const HandoffContext& context, const AgentConfig& config, const TcpipAdmission& admission,
                      Listener& listener, const StopSignal& stop);

}  // namespace qv
