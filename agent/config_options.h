// The reading rules of the three service options dialogs, without the widgets: the
// texts a dialog starts with, and storing what the user entered into the record.
// Numbers are read as decimal text (leading blanks, a sign, digits up to the first
// other character; no digits give 0); no range is checked.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "agent/agent_config.h"

namespace qv {

// The longest text each entry field takes.
inline constexpr int SESSIONS_TEXT_MAX = 4;
inline constexpr int ADDRESS_TEXT_MAX = 30;
inline constexpr int PORT_TEXT_MAX = 14;
inline constexpr int MODE_NAME_TEXT_MAX = int(MODE_NAME_MAX);
inline constexpr char DEFAULT_PORT_TEXT[] = "(default)";

int32_t parseDecimal(std::string_view text);
// A dotted network address as a host-order number (inet_network); text it cannot
// parse gives all bits set.
uint32_t parseDottedAddress(std::string_view text);
std::string formatDottedAddress(uint32_t hostOrder);
// "%d" of the port, or "(default)" for 0.
std::string formatPort(uint32_t port);

struct NpipeOptions {
    std::string maxSessions;
    bool autoStart = false;
};

struct TcpipOptions {
    std::string address;
    std::string port;
    std::string maxSessions;
    bool autoStart = false;
    std::vector<std::string> allowList;  // kept in its own file, not in the record
};

struct AppcOptions {
    std::string modeName;
    std::string maxSessions;
    bool autoStart = false;
};

NpipeOptions npipeOptionsOf(const AgentConfig& config);
TcpipOptions tcpipOptionsOf(const AgentConfig& config);
AppcOptions appcOptionsOf(const AgentConfig& config);

// Each converts the entered values in the dialog's order, stores those that differ
// from the record and returns true when at least one did (the record is then dirty).
bool storeNpipeOptions(AgentConfig& config, const NpipeOptions& entered);
bool storeTcpipOptions(AgentConfig& config, const TcpipOptions& entered);
bool storeAppcOptions(AgentConfig& config, const AppcOptions& entered);

}  // namespace qv
