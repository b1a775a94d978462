// AgentConfig: the agent's service settings, the 44-byte little-endian record that is
// also the whole file "QVAGENT.INI". Loading starts from the defaults, lays the bytes of
// the file over them and clears the running flags; saving writes a temporary file and
// renames it, so the file is never left half-written.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace qv {

inline constexpr size_t AGENT_CONFIG_SIZE = 44;
inline constexpr size_t MODE_NAME_FIELD_SIZE = 12;  // 11 characters and the NUL
inline constexpr size_t MODE_NAME_MAX = MODE_NAME_FIELD_SIZE - 1;
inline constexpr int32_t DEFAULT_MAX_SESSIONS = 24;
inline constexpr uint32_t DEFAULT_TCPIP_PORT = 7000;
inline constexpr char DEFAULT_MODE_NAME[] = "#INTER";
inline constexpr char CONFIG_FILE_NAME[] = "QVAGENT.INI";

struct AgentConfig {
    int32_t npipeMaxSessions = DEFAULT_MAX_SESSIONS;
    int32_t tcpipMaxSessions = DEFAULT_MAX_SESSIONS;
    int32_t appcMaxSessions = DEFAULT_MAX_SESSIONS;
    uint32_t tcpipAddress = 0;  // host order; 0 = every local address
    uint32_t tcpipPort = DEFAULT_TCPIP_PORT;  // low 16 bits count; 0 = port 7000
    uint16_t tcpipAutoStart = 0;
    uint16_t npipeAutoStart = 0;
    uint16_t appcAutoStart = 0;
    uint16_t tcpipRunning = 0;
    uint16_t npipeRunning = 0;
    uint16_t appcRunning = 0;
    std::string appcModeName = DEFAULT_MODE_NAME;  // at most MODE_NAME_MAX characters

    bool operator==(const AgentConfig&) const = default;
};

using ConfigBytes = std::array<uint8_t, AGENT_CONFIG_SIZE>;

// The port of the services entry "quorvane" for "tcp", else 7000.
uint32_t defaultTcpipPort();
// The defaults: 24 sessions each, address 0, the default port, mode "#INTER", all off.
AgentConfig defaultAgentConfig();

ConfigBytes encodeConfig(const AgentConfig& config);
// Reads the 44 bytes field by field; the mode name is the text before the first NUL,
// at most 11 characters.
AgentConfig decodeConfig(const ConfigBytes& bytes);

// "$XDG_CONFIG_HOME/quorvane/QVAGENT.INI", else "$HOME/.config/quorvane/QVAGENT.INI".
std::string configFilePath();
// Writes the bytes as the whole file (its folder is made when missing). On failure the
// old file, if any, stays as it was.
Status writeConfigFile(const std::string& path, const uint8_t* bytes, size_t size);

// The defaults with the first (up to 44) bytes of the file laid over them, then the
// running flags cleared. A missing or unreadable file leaves the defaults.
AgentConfig loadConfig(const std::string& path);

// Writes the 44 bytes as the whole file (its folder is made when missing). On failure
// the old file, if any, stays as it was.
Status saveConfig(const std::string& path, const AgentConfig& config);

}  // namespace qv
