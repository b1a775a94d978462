// Which partner nodes may start conversations here: a link that allocates is served
// only when its source LU is in the partner directory and the link comes from an
// address of that partner's host. Host names are resolved once, when the node starts;
// an IPv4 address is kept in its IPv4-mapped IPv6 form so both families compare alike.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "appc/node_config.h"
#include "platform/peer_address.h"

namespace qv::appc {

// The addresses a host name or address text stands for; empty when it gives none.
using HostLookup = std::function<std::vector<PeerAddress>(const std::string& host)>;

class PartnerCheck {
public:
    // Resolves every partner's host with `lookup`; partners whose host gave no address
    // are listed in unresolved() and admit no link.
    PartnerCheck(const NodeConfig& config, const HostLookup& lookup = lookUpHost);
    PartnerCheck() = default;  // admits no link

    // True when `sourceLu` (upper-cased) is a partner and `peer` one of its host's addresses.
    bool admits(const std::string& sourceLu, const PeerAddress& peer) const;
    const std::vector<std::string>& unresolved() const { return unresolved_; }

private:
    std::map<std::string, std::set<PeerAddress>> addresses_;
    std::vector<std::string> unresolved_;
};

}  // namespace qv::appc
