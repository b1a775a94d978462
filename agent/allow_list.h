// Who may connect over TCP/IP: the allow-list of client addresses and networks the
// user keeps in "QVAGENT.ALLOW" beside "QVAGENT.INI" (one entry a line: an IPv4 or IPv6
// address, a network in CIDR form such as "192.168.1.0/24" or "fd00::/8", or a host
// name; "#" starts a comment). Without the file only the local machine is allowed.
// Host names are resolved when the TCP/IP service starts; a peer is admitted when its
// address lies in one of the resolved networks (an IPv4 peer also matches an entry
// written as an IPv4-mapped IPv6 network).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <vector>

#include "platform/result.h"

namespace qv {

inline constexpr char ALLOW_LIST_FILE_NAME[] = "QVAGENT.ALLOW";

// One network: 16 address bytes (an IPv4 address as its IPv4-mapped IPv6 form) and the
// number of leading bits that count.
struct Network {
    std::array<uint8_t, 16> address{};
    int prefixBits = 128;
    bool operator==(const Network&) const = default;
};

// The entries of a fresh configuration: the IPv4 and IPv6 loopback networks.
std::vector<std::string> defaultAllowList();

// An address or a CIDR network; none when the text is neither (host names included).
std::optional<Network> parseNetwork(std::string_view text);
// True when the text may name a host: letters, digits, '-' and '.', 1 to 253 characters.
bool isHostName(std::string_view text);
// The entries of the text, one a line, blanks and comments dropped.
std::vector<std::string> allowListEntries(std::string_view text);
// The first entry that is neither a network nor a host name; none when all are usable.
std::optional<std::string> firstUnusableEntry(const std::vector<std::string>& entries);

// The networks of the entries: addresses and CIDR networks as written, host names as
// every address `resolve` gives (the system's resolver when empty). The names that gave
// no address are listed in `unresolved`.
using HostResolver = std::function<std::vector<Network>(const std::string& host)>;
struct ResolvedAllowList {
    std::vector<Network> networks;
    std::vector<std::string> unresolved;
};
ResolvedAllowList resolveAllowList(const std::vector<std::string>& entries, const HostResolver& resolve = {});

// True when the peer's address (AF_INET or AF_INET6) lies in one of the networks.
bool allowsPeer(const std::vector<Network>& networks, const sockaddr_storage& peer);
// The IPv4 address (network order) of an IPv4 peer or of an IPv4-mapped IPv6 one.
std::optional<uint32_t> ipv4Of(const sockaddr_storage& peer);
// The peer's address as text ("a.b.c.d" or an IPv6 form).
std::string peerAddressText(const sockaddr_storage& peer);

// "$XDG_CONFIG_HOME/quorvane/QVAGENT.ALLOW" (else under $HOME/.config), beside the record.
std::string allowListPath();
// The entries of the file; the defaults when there is no file, none when it is empty.
std::vector<std::string> loadAllowList(const std::string& path);
// Writes the entries one a line, replacing the file whole.
Status saveAllowList(const std::string& path, const std::vector<std::string>& entries);

}  // namespace qv
