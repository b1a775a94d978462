// Socket addresses and resolver answers in the common 16-byte form.
#include "platform/peer_address.h"

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

namespace qv {

bool peerAddressOf(const sockaddr_storage& address, PeerAddress& out) {
    // Zeroing first gives the IPv4-mapped form its ten leading zero bytes, and leaves all zeros
    // when false is returned.
    out.fill(0);
    if (address.ss_family == AF_INET6) {
        std::memcpy(out.data(), &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, 16);
        return true;
    }
    if (address.ss_family == AF_INET) {
        out[10] = 0xFF;
        out[11] = 0xFF;
        std::memcpy(out.data() + 12, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, 4);
        return true;
    }
    return false;
}

std::vector<PeerAddress> lookUpHost(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for stream sockets only keeps each address from appearing once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<PeerAddress> addresses;
    // On failure nothing was allocated, and the list stays empty.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        sockaddr_storage storage{};
        std::memcpy(&storage, at->ai_addr, std::min<size_t>(at->ai_addrlen, sizeof storage));
        PeerAddress address;
        if (peerAddressOf(storage, address)) addresses.push_back(address);
    }
    freeaddrinfo(found);
    return addresses;
}

}  // namespace qv
