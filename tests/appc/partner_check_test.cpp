// Which links may allocate: the source LU must be a partner and the link must come
// from one of its host's addresses, in either address family.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "appc/partner_check.h"

using namespace qv;
using namespace qv::appc;

namespace {

PeerAddress v4(const char* text) {
    sockaddr_storage storage{};
    auto& in = reinterpret_cast<sockaddr_in&>(storage);
    in.sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, text, &in.sin_addr), 1);
    PeerAddress address;
    EXPECT_TRUE(peerAddressOf(storage, address));
    return address;
}

PeerAddress v6(const char* text) {
    sockaddr_storage storage{};
    auto& in = reinterpret_cast<sockaddr_in6&>(storage);
    in.sin6_family = AF_INET6;
    EXPECT_EQ(inet_pton(AF_INET6, text, &in.sin6_addr), 1);
    PeerAddress address;
    EXPECT_TRUE(peerAddressOf(storage, address));
    return address;
}

TEST(AppcPartnerCheck, AdmitsOnlyAPartnerFromItsOwnHost) {
    NodeConfig config;
    config.partners["NETA.WKS2"] = {"wks2.example", 6250};
    config.partners["NETA.HOST"] = {"192.168.1.20", 6250};
    config.partners["NETA.GONE"] = {"gone.example", 6250};
    const HostLookup lookup = [](const std::string& host) -> std::vector<PeerAddress> {
        if (host == "wks2.example") return {v4("10.0.0.2"), v6("fd00::2")};
        if (host == "192.168.1.20") return {v4("192.168.1.20")};
        return {};
    };
    const PartnerCheck check(config, lookup);
    EXPECT_EQ(check.unresolved(), std::vector<std::string>{"NETA.GONE"});

    struct Case {
        const char* lu;
        PeerAddress peer;
        bool admitted;
    };
    const Case cases[] = {
        {"NETA.WKS2", v4("10.0.0.2"), true},
        {"NETA.WKS2", v6("fd00::2"), true},
        {"NETA.WKS2", v6("::ffff:10.0.0.2"), true},  // an IPv4 peer on a dual-stack socket
        {"NETA.WKS2", v4("10.0.0.3"), false},        // the right name from another host
        {"NETA.HOST", v4("10.0.0.2"), false},        // a partner's address claiming another LU
        {"NETA.HOST", v4("192.168.1.20"), true},
        {"NETA.GONE", v4("10.0.0.9"), false},
        {"NETA.OTHER", v4("10.0.0.2"), false},       // not in the directory
    };
    for (const Case& c : cases) EXPECT_EQ(check.admits(c.lu, c.peer), c.admitted) << c.lu;
}

TEST(AppcPartnerCheck, TheSystemLookupResolvesLiteralAddresses) {
    EXPECT_EQ(lookUpHost("127.0.0.1"), std::vector<PeerAddress>{v4("127.0.0.1")});
    EXPECT_EQ(lookUpHost("::1"), std::vector<PeerAddress>{v6("::1")});
    EXPECT_TRUE(lookUpHost("no-such-host.invalid").empty());
}

}  // namespace
