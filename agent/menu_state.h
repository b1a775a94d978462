// Which service items of the main window's menus are enabled, from which services
// run and which transports exist here. The window applies it after every start or
// stop request and whenever a menu opens.
#pragma once

namespace qv {

struct RunningServices {
    bool npipe = false;
    bool tcpip = false;
    bool appc = false;
    bool operator==(const RunningServices&) const = default;
};

struct Availability {
    bool tcpip = true;   // sockets are always there on Linux
    bool appc = false;   // the CPI-C library loaded at start-up
};

struct MenuState {
    bool configureNpipe = false;
    bool enableNpipe = false;
    bool disableNpipe = false;
    bool configureTcpip = false;
    bool enableTcpip = false;
    bool disableTcpip = false;
    bool configureAppc = false;
    bool enableAppc = false;
    bool disableAppc = false;
    bool disableAllRunning = false;
    bool enableAllConfigured = false;
    bool operator==(const MenuState&) const = default;
};

MenuState computeMenuState(RunningServices running, Availability available);

}  // namespace qv
