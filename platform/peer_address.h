// Network addresses of both families in one 16-byte form, an IPv4 address as its
// IPv4-mapped IPv6 form, so that peers and the addresses a host name stands for
// compare alike whichever family a socket reports.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace qv {

using PeerAddress = std::array<uint8_t, 16>;

// The address of a socket address of either family; false for other families.
bool peerAddressOf(const sockaddr_storage& address, PeerAddress& out);

// Every address the system's resolver gives for a host name or address text; empty
// when it gives none.
std::vector<PeerAddress> lookUpHost(const std::string& host);

}  // namespace qv
