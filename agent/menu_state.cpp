// The menu-state table.
#include "menu_state.h"

namespace qv {

// Enabling needs the service to be stopped and, for TCP/IP and APPC, its transport; the named pipe
// has no transport check. enableAllConfigured is set when any service is stopped, even one whose
// transport is missing: a stopped APPC without CPI-C still sets it.
MenuState computeMenuState(RunningServices running, Availability available) {
    MenuState state;
    state.configureNpipe = !running.npipe;
    state.enableNpipe = !running.npipe;
    state.disableNpipe = running.npipe;
    state.configureTcpip = !running.tcpip;
    state.enableTcpip = !running.tcpip && available.tcpip;
    state.disableTcpip = running.tcpip;
    state.configureAppc = !running.appc;
    state.enableAppc = !running.appc && available.appc;
    state.disableAppc = running.appc;
    state.disableAllRunning = running.npipe || running.tcpip || running.appc;
    state.enableAllConfigured = !running.npipe || !running.tcpip || !running.appc;
    return state;
}

}  // namespace qv
