// Resolving the partner directory's hosts and matching links against it.
#include "partner_check.h"

namespace qv::appc {

PartnerCheck::PartnerCheck(const NodeConfig& config, const HostLookup& lookup) {
    for (const auto& [lu, partner] : config.partners) {
        const std::vector<PeerAddress> found = lookup(partner.host);
        if (found.empty()) unresolved_.push_back(lu);
        // An unresolved partner still gets an empty address set, so admits() finds its LU but
        // matches no peer.
        addresses_[lu].insert(found.begin(), found.end());
    }
}

bool PartnerCheck::admits(const std::string& sourceLu, const PeerAddress& peer) const {
    // The lookup is exact, so the caller must pass sourceLu upper-cased, as the directory's LU
    // names are kept.
    const auto partner = addresses_.find(sourceLu);
    return partner != addresses_.end() && partner->second.count(peer) != 0;
}

}  // namespace qv::appc
