// The agent's configuration record: defaults, field-by-field encoding, and the file.
#include "agent_config.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replacement_file.h"
#include "platform/runtime_paths.h"
#include "platform/unique_fd.h"
#include "shared/byte_order.h"

namespace qv {

namespace {

namespace config_offset {
// Byte offsets in the 44-byte record. The three session counts, the address and the port take 4
// bytes each, at 0 to 19. The six flags take 2 bytes each, at 20 to 31. The mode name fills the
// last 12 bytes, 32 to 43.
constexpr size_t npipeMaxSessions = 0;
constexpr size_t tcpipMaxSessions = 4;
constexpr size_t appcMaxSessions = 8;
constexpr size_t tcpipAddress = 12;
constexpr size_t tcpipPort = 16;
constexpr size_t tcpipAutoStart = 20;
constexpr size_t npipeAutoStart = 22;
constexpr size_t appcAutoStart = 24;
constexpr size_t tcpipRunning = 26;
constexpr size_t npipeRunning = 28;
constexpr size_t appcRunning = 30;
constexpr size_t appcModeName = 32;
}  // namespace config_offset

// Makes every missing folder of `dir` (mode 0700).
Status makeFolders(const std::string& dir) {
    // The search starts at index 1 so that the leading '/' of an absolute path does not give an
    // empty prefix. Each pass makes the prefix up to the next slash. On the last pass slash is
    // npos, so substr takes the whole string and `dir` itself is made. For example, "/a/b" tries
    // "/a" and then "/a/b". EEXIST counts as success, so folders that already exist pass.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Status::fromErrno("cannot make the folder " + part);
        if (slash == std::string::npos) return Status::success();
    }
}

}  // namespace

// This uses the reentrant lookup, and s_port holds the port in network order, hence ntohs. A
// failed call or a missing entry (found stays null) falls back to the constant.
uint32_t defaultTcpipPort() {
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r("quorvane", "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return ntohs(uint16_t(found->s_port));
    return DEFAULT_TCPIP_PORT;
}

AgentConfig defaultAgentConfig() {
    AgentConfig config;
    config.tcpipPort = defaultTcpipPort();
    return config;
}

ConfigBytes encodeConfig(const AgentConfig& c) {
    namespace o = config_offset;
    // Value-initialised, so every byte not written stays zero. The name is capped at 11
    // characters, so at least byte 43 is zero and the field always ends in a NUL. For example,
    // "#INTER" fills bytes 32 to 37 and bytes 38 to 43 stay zero.
    ConfigBytes out{};
    // The signed counts are stored as their 32-bit two's-complement patterns; decodeConfig casts
    // them back, so negative values survive the round trip.
    putU32Le(&out[o::npipeMaxSessions], uint32_t(c.npipeMaxSessions));
    putU32Le(&out[o::tcpipMaxSessions], uint32_t(c.tcpipMaxSessions));
    putU32Le(&out[o::appcMaxSessions], uint32_t(c.appcMaxSessions));
    putU32Le(&out[o::tcpipAddress], c.tcpipAddress);
    putU32Le(&out[o::tcpipPort], c.tcpipPort);
    putU16Le(&out[o::tcpipAutoStart], c.tcpipAutoStart);
    putU16Le(&out[o::npipeAutoStart], c.npipeAutoStart);
    putU16Le(&out[o::appcAutoStart], c.appcAutoStart);
    putU16Le(&out[o::tcpipRunning], c.tcpipRunning);
    putU16Le(&out[o::npipeRunning], c.npipeRunning);
    putU16Le(&out[o::appcRunning], c.appcRunning);
    const size_t n = std::min(c.appcModeName.size(), MODE_NAME_MAX);
    std::memcpy(&out[o::appcModeName], c.appcModeName.data(), n);
    return out;
}

AgentConfig decodeConfig(const ConfigBytes& in) {
    namespace o = config_offset;
    AgentConfig c;
    c.npipeMaxSessions = int32_t(getU32Le(&in[o::npipeMaxSessions]));
    c.tcpipMaxSessions = int32_t(getU32Le(&in[o::tcpipMaxSessions]));
    c.appcMaxSessions = int32_t(getU32Le(&in[o::appcMaxSessions]));
    c.tcpipAddress = getU32Le(&in[o::tcpipAddress]);
    c.tcpipPort = getU32Le(&in[o::tcpipPort]);
    c.tcpipAutoStart = getU16Le(&in[o::tcpipAutoStart]);
    c.npipeAutoStart = getU16Le(&in[o::npipeAutoStart]);
    c.appcAutoStart = getU16Le(&in[o::appcAutoStart]);
    c.tcpipRunning = getU16Le(&in[o::tcpipRunning]);
    c.npipeRunning = getU16Le(&in[o::npipeRunning]);
    c.appcRunning = getU16Le(&in[o::appcRunning]);
    // strnlen scans at most 11 bytes. A field with no NUL therefore still yields at most 11
    // characters, and the scan never passes the end of the array.
    const char* mode = reinterpret_cast<const char*>(&in[o::appcModeName]);
    c.appcModeName.assign(mode, strnlen(mode, MODE_NAME_MAX));
    return c;
}

std::string configFilePath() { return userConfigFile(CONFIG_FILE_NAME); }

AgentConfig loadConfig(const std::string& path) {
    // Starting from the encoded defaults means a short file overrides only the fields it reaches.
    // For example, a 20-byte file sets the session counts, the address and the port, and leaves
    // the flags and the mode name at their defaults.
    ConfigBytes bytes = encodeConfig(defaultAgentConfig());
    UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file) {
        size_t filled = 0;
        // The loop retries after EINTR and keeps going after partial reads. End of file, or any
        // other error, stops it with what has been filled so far. Nothing past 44 bytes is read.
        while (filled < bytes.size()) {
            const ssize_t n = read(file.get(), bytes.data() + filled, bytes.size() - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            filled += size_t(n);
        }
    }
    AgentConfig config = decodeConfig(bytes);
    // Any running flags stored in the file are cleared, so a loaded configuration never shows a
    // service as running.
    config.tcpipRunning = 0;
    config.npipeRunning = 0;
    config.appcRunning = 0;
    return config;
}

Status writeConfigFile(const std::string& path, const uint8_t* bytes, size_t size) {
    // A path with no slash, or whose only slash is the leading one (a file in the root), needs no
    // folder made.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (Status made = makeFolders(path.substr(0, slash)); !made.ok()) return made;
    }
    ReplacementFile file;
    // Mode 0600 keeps the file to its owner. The old file is replaced only by commit, so an early
    // return here leaves it as it was.
    if (Status opened = file.open(path, 0600); !opened.ok()) return opened;
    if (Status written = file.write(bytes, size); !written.ok()) return written;
    return file.commit();
}

Status saveConfig(const std::string& path, const AgentConfig& config) {
    const ConfigBytes bytes = encodeConfig(config);
    return writeConfigFile(path, bytes.data(), bytes.size());
}

}  // namespace qv
