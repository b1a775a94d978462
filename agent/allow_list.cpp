// Parsing, resolving and matching the TCP/IP allow-list, and its file; see allow_list.h.
#include "agent/allow_list.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "agent/agent_config.h"
#include "platform/peer_address.h"
#include "platform/runtime_paths.h"
#include "platform/unique_fd.h"

namespace qv {

namespace {

// The longest allow-list file read; the rest is ignored.
constexpr size_t ALLOW_LIST_FILE_LIMIT = 64 * 1024;

Network mappedIpv4(const in_addr& address, int prefixBits) {
    Network network;
    network.address[10] = 0xFF;
    network.address[11] = 0xFF;
    std::memcpy(&network.address[12], &address.s_addr, 4);
    network.prefixBits = 96 + prefixBits;
    return network;
}

Network ipv6(const in6_addr& address, int prefixBits) {
    Network network;
    std::memcpy(network.address.data(), address.s6_addr, 16);
    network.prefixBits = prefixBits;
    return network;
}

bool inNetwork(const Network& network, const std::array<uint8_t, 16>& address) {
    // Whole prefix bytes are compared first, then the leftover bits of the next byte under a mask.
    // For example, IPv4 /20 is 116 bits: whole is 14 and rest is 4, so bytes 0 to 13 must match
    // and the mask is 0xF0 on byte 14. A 128-bit prefix gives rest 0, so index 16 is never read.
    const int whole = network.prefixBits / 8;
    if (std::memcmp(network.address.data(), address.data(), size_t(whole)) != 0) return false;
    const int rest = network.prefixBits % 8;
    if (rest == 0) return true;
    const uint8_t mask = uint8_t(0xFF << (8 - rest));
    return (network.address[size_t(whole)] & mask) == (address[size_t(whole)] & mask);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::vector<Network> systemResolve(const std::string& host) {
    std::vector<Network> networks;
    // Each resolved address becomes a 128-bit, single-host network, so a name admits only the
    // addresses it resolved to at that moment.
    for (const PeerAddress& address : lookUpHost(host)) networks.push_back(Network{address, 128});
    return networks;
}

}  // namespace

std::vector<std::string> defaultAllowList() { return {"127.0.0.0/8", "::1"}; }

std::optional<Network> parseNetwork(std::string_view text) {
    text = trimmed(text);
    const size_t slash = text.find('/');
    const std::string address(text.substr(0, slash));
    std::optional<int> prefix;
    if (slash != std::string_view::npos) {
        const std::string_view digits = text.substr(slash + 1);
        int bits = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        prefix = bits;
    }
    in_addr v4{};
    // IPv4 is tried first. With no prefix the entry means the single address (32 or 128 bits). A
    // prefix outside 0 to 32 for IPv4, or 0 to 128 for IPv6, rejects the entry.
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        if (prefix && (*prefix < 0 || *prefix > 32)) return std::nullopt;
        return mappedIpv4(v4, prefix.value_or(32));
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (prefix && (*prefix < 0 || *prefix > 128)) return std::nullopt;
        return ipv6(v6, prefix.value_or(128));
    }
    return std::nullopt;
}

bool isHostName(std::string_view text) {
    // Only the first character is checked for '.' or '-', and dotted addresses pass too. That is
    // why callers try parseNetwork before this test.
    if (text.empty() || text.size() > 253 || text.front() == '.' || text.front() == '-') return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    });
}

std::vector<std::string> allowListEntries(std::string_view text) {
    std::vector<std::string> entries;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        line = trimmed(line.substr(0, std::min(line.find('#'), line.size())));
        if (!line.empty()) entries.emplace_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return entries;
}

std::optional<std::string> firstUnusableEntry(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries)
        if (!parseNetwork(entry) && !isHostName(entry)) return entry;
    return std::nullopt;
}

ResolvedAllowList resolveAllowList(const std::vector<std::string>& entries, const HostResolver& resolve) {
    ResolvedAllowList resolved;
    // Networks keep the order of their entries. An entry that is neither a network nor a host name
    // goes to `unresolved` without a lookup. So does a name that resolves to no address; it adds
    // no network.
    for (const std::string& entry : entries) {
        if (const std::optional<Network> network = parseNetwork(entry)) {
            resolved.networks.push_back(*network);
            continue;
        }
        if (!isHostName(entry)) {
            resolved.unresolved.push_back(entry);
            continue;
        }
        // An empty std::function means no resolver was supplied, so the system lookup is used.
        const std::vector<Network> found = resolve ? resolve(entry) : systemResolve(entry);
        if (found.empty()) resolved.unresolved.push_back(entry);
        resolved.networks.insert(resolved.networks.end(), found.begin(), found.end());
    }
    return resolved;
}

bool allowsPeer(const std::vector<Network>& networks, const sockaddr_storage& peer) {
    PeerAddress address;
    // A peer whose address peerAddressOf cannot convert is refused, and an empty list admits no
    // one.
    if (!peerAddressOf(peer, address)) return false;
    return std::any_of(networks.begin(), networks.end(), [&](const Network& network) { return inNetwork(network, address); });
}

std::optional<uint32_t> ipv4Of(const sockaddr_storage& peer) {
    // The result stays in network byte order. It is taken straight from s_addr, or from the last
    // four bytes of a mapped IPv6 address. A plain IPv6 peer has no IPv4 form.
    if (peer.ss_family == AF_INET) return reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr;
    if (peer.ss_family != AF_INET6) return std::nullopt;
    const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (!IN6_IS_ADDR_V4MAPPED(&address)) return std::nullopt;
    uint32_t ipv4 = 0;
    std::memcpy(&ipv4, &address.s6_addr[12], 4);
    return ipv4;
}

std::string peerAddressText(const sockaddr_storage& peer) {
    // The buffer starts zeroed, so an unknown family, or a failed inet_ntop, yields an empty
    // string.
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
    return text;
}

std::string allowListPath() { return userConfigFile(ALLOW_LIST_FILE_NAME); }

std::vector<std::string> loadAllowList(const std::string& path) {
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // Only a missing file falls back to the loopback defaults. Any other open failure gives an
    // empty list, which admits no peer; this includes the ELOOP that O_NOFOLLOW raises for a
    // symbolic link.
    if (!file) return errno == ENOENT ? defaultAllowList() : std::vector<std::string>{};
    std::string text;
    char chunk[4096];
    // Reading stops once at least 64 KiB are held; the last chunk can carry the total up to 4 KiB
    // past that. An interrupted read is retried, and any other error ends reading with the text
    // gathered so far.
    while (text.size() < ALLOW_LIST_FILE_LIMIT) {
        const ssize_t n = read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, size_t(n));
    }
    return allowListEntries(text);
}

Status saveAllowList(const std::string& path, const std::vector<std::string>& entries) {
    // The header line is a comment, so allowListEntries drops it on the next load. writeConfigFile
    // makes the folder when it is missing and replaces the file whole.
    std::string text = "# Clients the TCP/IP service admits: addresses, CIDR networks or host names.\n";
    for (const std::string& entry : entries) text += entry + "\n";
    return writeConfigFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace qv
