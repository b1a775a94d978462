// The APPC listener: accepts conversations for the agent's transaction program with
// the CPI-C calls of libqvappc.so (cmaccp), takes the one receive a client's
// prepare-to-receive answers (cmrcv of up to 32 bytes, not examined), and hands each
// connection to a new qvconn on a worker thread (see ClientWorkers): the hand-off
// header and the block go back with cmsend, the ready reply carrying qvconn's process
// id in param16, and the conversation is then deallocated (cmdeal, cmflus). At most Max
// Sessions APPC sessions run at once; a client beyond them gets HANDOFF_APPC_FAILED.
// The listener's stop signal ends the library's waits on its thread, so a stop ends
// a listener that waits in cmaccp or cmrcv at once.
#pragma once
#include <cstdint>
#include <string>

#include "agent/connection_handoff.h"
#include "agent/listener.h"
#include "appc/appc_module.h"

namespace qv {

// The agent's transaction program, which cmaccp takes from QUORVANE_APPC_TP.
inline constexpr char AGENT_TP_NAME[] = "QUORVANE";
inline constexpr char AGENT_TP_VARIABLE[] = "QUORVANE_APPC_TP";
// What a client sends is received into a buffer of this size.
inline constexpr int32_t APPC_RECEIVE_SIZE = 32;

// Names the agent's program in the environment as AGENT_TP_NAME unless the environment
// names one already, and returns the name in effect. Called at start-up, before any
// thread runs (the environment is not changed later).
std::string nameAgentProgram();

// Loads libqvappc.so (appc_module.h says where from); true when it loaded with every
// call the APPC service uses, which makes APPC available.
bool loadAppcLibrary(appc::AppcModule& module);

// Defines the agent's program (the name in QUORVANE_APPC_TP) at the node for as long
// as the agent runs, so that cmaccp finds it whether or not QVAPPC.CFG names it in a
// `tp` line. Returns DEFINE_TP's primary return code as stored (0: defined).
uint16_t defineAgentProgram(const appc::AppcEntries& entries);

// The body of the APPC listener thread. Returns when stopped or on a failure of cmaccp
// or cmrcv: then with the accept or receive message through AGM_SHOW_ERROR, a 60 Hz
// tone, the running flag cleared and the window notified.
void runAppcListener(const HandoffContext& context, const appc::AppcEntries& cpic, int32_t maxSessions, Listener& listener,
                     const StopSignal& stop);

}  // namespace qv
