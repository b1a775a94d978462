// The node's configuration, QVAPPC.CFG in $XDG_CONFIG_HOME/quorvane (else
// ~/.config/quorvane): the local LU name, where the node listens for partner nodes,
// the partner directory (LU name to host and port), the mode names and the
// transaction programs defined from the start. One entry a line; a line whose first
// word begins with "#" is a comment (elsewhere "#" belongs to a name, as in #INTER):
//   local NETA.WKS1
//   listen 127.0.0.1 6250          (port 0: any free port)
//   partner NETA.WKS2 192.168.1.20 6250
//   mode #INTER
//   tp QUORVANE
// LU, mode and program names are compared without regard to case (kept upper-cased).
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv::appc {

struct PartnerAddress {
    std::string host;
    uint16_t port = 0;
};

struct NodeConfig {
    std::string localLu;
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 6250;
    std::map<std::string, PartnerAddress> partners;
    std::set<std::string> modes;
    std::set<std::string> programs;
};

struct NodeConfigRead {
    Status status;  // EINVAL with "line N: ..." for the first bad line
    NodeConfig config;
};

// A fully qualified LU name: two parts joined by one period, each 1 to 8 characters
// of A-Z, 0-9, $, # and @ (the first not a digit).
bool isQualifiedLuName(std::string_view name);

// Upper-cases ASCII letters, as names are compared without regard to case.
std::string upperName(std::string_view name);

NodeConfigRead parseNodeConfig(std::string_view text);

// The path of QVAPPC.CFG and its contents read and parsed.
std::string nodeConfigPath();
NodeConfigRead loadNodeConfig();

}  // namespace qv::appc
