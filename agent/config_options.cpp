// Conversions between the options dialogs' texts and the configuration record.
#include "config_options.h"

#include <arpa/inet.h>
#include <cctype>

namespace qv {

namespace {

// The first `maxChars` characters, as an entry field of that width would hold them.
std::string_view firstChars(std::string_view text, int maxChars) { return text.substr(0, size_t(maxChars)); }

template <typename Field, typename Value>
bool storeIfChanged(Field& field, const Value& value) {
    // Field and value must compare with ==; the result tells whether an assignment happened.
    if (field == value) return false;
    field = value;
    return true;
}

uint16_t checkState(bool checked) { return checked ? 1 : 0; }

}  // namespace

int32_t parseDecimal(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Masking keeps the value below 2^32 at every step, so value * 10 + 9 always fits in 64
        // bits; "4294967297" gives 1. Leading blanks are skipped; no digits, as in "" or "+", give
        // 0.
        value = value * 10 + (text[at] - '0');
        // Overlong digit runs wrap as a 32-bit conversion would, without overflowing here.
        value &= 0xFFFFFFFF;
    }
    const uint32_t magnitude = uint32_t(value);
    // The sign is applied in unsigned arithmetic: "-5" gives magnitude 5, then 0xFFFFFFFB, which
    // reads as -5.
    return int32_t(negative ? 0u - magnitude : magnitude);
}

uint32_t parseDottedAddress(std::string_view text) {
    const std::string copy(text);
    // The copy supplies the terminating NUL that inet_network needs.
    return uint32_t(inet_network(copy.c_str()));
}

std::string formatDottedAddress(uint32_t hostOrder) {
    return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 0xFF) + "." +
           std::to_string((hostOrder >> 8) & 0xFF) + "." + std::to_string(hostOrder & 0xFF);
}

// The signed cast means a stored 4294967295 shows as "-1".
std::string formatPort(uint32_t port) { return port == 0 ? DEFAULT_PORT_TEXT : std::to_string(int32_t(port)); }

NpipeOptions npipeOptionsOf(const AgentConfig& config) {
    // The box is checked only when the stored value is exactly 1.
    return {std::to_string(config.npipeMaxSessions), config.npipeAutoStart == 1};
}

TcpipOptions tcpipOptionsOf(const AgentConfig& config) {
    return {formatDottedAddress(config.tcpipAddress), formatPort(config.tcpipPort), std::to_string(config.tcpipMaxSessions),
            config.tcpipAutoStart == 1};
}

AppcOptions appcOptionsOf(const AgentConfig& config) {
    return {config.appcModeName, std::to_string(config.appcMaxSessions), config.appcAutoStart == 1};
}

bool storeNpipeOptions(AgentConfig& config, const NpipeOptions& entered) {
    // Using |= rather than || converts and stores every field even after an earlier one changed.
    bool changed = storeIfChanged(config.npipeMaxSessions, parseDecimal(firstChars(entered.maxSessions, SESSIONS_TEXT_MAX)));
    changed |= storeIfChanged(config.npipeAutoStart, checkState(entered.autoStart));
    return changed;
}

bool storeTcpipOptions(AgentConfig& config, const TcpipOptions& entered) {
    bool changed = storeIfChanged(config.tcpipAddress, parseDottedAddress(firstChars(entered.address, ADDRESS_TEXT_MAX)));
    const std::string_view portText = firstChars(entered.port, PORT_TEXT_MAX);
    // The "(default)" text maps back to 0, the value formatPort shows as "(default)"; any other
    // text is read as a decimal number after being cut to 14 characters.
    const uint32_t port = portText == DEFAULT_PORT_TEXT ? 0 : uint32_t(parseDecimal(portText));
    changed |= storeIfChanged(config.tcpipPort, port);
    changed |= storeIfChanged(config.tcpipMaxSessions, parseDecimal(firstChars(entered.maxSessions, SESSIONS_TEXT_MAX)));
    changed |= storeIfChanged(config.tcpipAutoStart, checkState(entered.autoStart));
    return changed;
}

bool storeAppcOptions(AgentConfig& config, const AppcOptions& entered) {
    // The mode name is cut to the field's width and stored otherwise as entered.
    bool changed = storeIfChanged(config.appcModeName, std::string(firstChars(entered.modeName, MODE_NAME_TEXT_MAX)));
    changed |= storeIfChanged(config.appcMaxSessions, parseDecimal(firstChars(entered.maxSessions, SESSIONS_TEXT_MAX)));
    changed |= storeIfChanged(config.appcAutoStart, checkState(entered.autoStart));
    return changed;
}

}  // namespace qv
