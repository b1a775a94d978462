// The allow-list without sockets: addresses and networks as written (IPv4, IPv6, CIDR,
// wrong prefixes), host names, the entries of a text, resolving with a given resolver,
// matching peers of both families, and the file with its loopback default.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "agent/allow_list.h"
#include "test_dirs.h"
#include "test_files.h"

namespace qv {
namespace {

// Tries IPv4 first, then IPv6, writing the address into the family's own field of the storage;
// text that is neither leaves the zeroed storage with family 0, which matches no entry of either
// family.
sockaddr_storage peer(const char* text) {
    sockaddr_storage address{};
    if (inet_pton(AF_INET, text, &reinterpret_cast<sockaddr_in&>(address).sin_addr) == 1) {
        address.ss_family = AF_INET;
    } else if (inet_pton(AF_INET6, text, &reinterpret_cast<sockaddr_in6&>(address).sin6_addr) == 1) {
        address.ss_family = AF_INET6;
    }
    return address;
}

// One row of the match table: an entry, a peer written as text, and whether a list holding only
// that entry admits the peer.
struct MatchCase {
    const char* entry;
    const char* peer;
    bool allowed;
};

TEST(AllowList, NetworksMatchPeersOfBothFamilies) {
    const MatchCase cases[] = {
        {"127.0.0.0/8", "127.0.0.1", true},         {"127.0.0.0/8", "127.1.2.3", true},
        {"127.0.0.0/8", "128.0.0.1", false},        {"192.168.1.0/24", "192.168.1.77", true},
        {"192.168.1.0/24", "192.168.2.1", false},   {"10.1.2.3", "10.1.2.3", true},
        {"10.1.2.3", "10.1.2.4", false},            {"10.0.0.0/9", "10.127.0.1", true},
        {"10.0.0.0/9", "10.128.0.1", false},        {"0.0.0.0/0", "203.0.113.9", true},
        {"::1", "::1", true},                       {"::1", "127.0.0.1", false},
        {"fd00::/8", "fd12:3456::1", true},         {"fd00::/8", "fe80::1", false},
        {"::ffff:10.0.0.0/104", "10.9.8.7", true},  {"::ffff:10.0.0.0/104", "11.0.0.1", false},
        {"192.168.1.0/24", "::ffff:192.168.1.5", true},
    };
    // Each entry is parsed alone and checked as a one-element list, so a failure names exactly the
    // entry and peer that disagree.
    for (const MatchCase& c : cases) {
        const std::optional<Network> network = parseNetwork(c.entry);
        ASSERT_TRUE(network.has_value()) << c.entry;
        EXPECT_EQ(allowsPeer({*network}, peer(c.peer)), c.allowed) << c.entry << " / " << c.peer;
    }
    EXPECT_FALSE(allowsPeer({}, peer("127.0.0.1"))) << "an empty list admits nobody";
}

// Refused are prefixes past the family's width (33 for IPv4, 129 for IPv6), an empty or
// non-numeric prefix, a second slash, a space, a leading hyphen, an underscore and the empty text;
// each must also be reported by firstUnusableEntry although a usable entry comes before it.
TEST(AllowList, EntriesThatAreNeitherNetworksNorHostNamesAreFound) {
    for (const char* wrong : {"10.0.0.0/33", "::1/129", "10.0.0.0/", "10.0.0.0/x", "1.2.3.4/8/8", "host name",
                              "-leading", "a_b", ""}) {
        EXPECT_FALSE(parseNetwork(wrong).has_value()) << wrong;
        EXPECT_EQ(firstUnusableEntry({"127.0.0.1", wrong}), std::optional<std::string>(wrong)) << wrong;
    }
    EXPECT_TRUE(isHostName("build-host.example.org"));
    // Networks, plain addresses of both families and host names together leave nothing unusable,
    // so the result is nullopt.
    EXPECT_EQ(firstUnusableEntry({"127.0.0.0/8", "::1", "localhost", "2001:db8::/32"}), std::nullopt);
    // A '#' starts a comment to the end of its line, spaces around an entry are trimmed, and lines
    // left empty, including one holding only a carriage return, are dropped while the order is
    // kept.
    EXPECT_EQ(allowListEntries("# who may connect\n 10.0.0.0/8 \n\nhost.example # the build host\n\r\n::1"),
              (std::vector<std::string>{"10.0.0.0/8", "host.example", "::1"}));
}

TEST(AllowList, HostNamesAreResolvedAndUnresolvedOnesListed) {
    // The resolver is a stub, so no name service is asked: only two.example answers, with one
    // address of each family, and any other name gives nothing.
    const HostResolver resolver = [](const std::string& host) -> std::vector<Network> {
        if (host == "two.example") return {*parseNetwork("192.0.2.1"), *parseNetwork("2001:db8::1")};
        return {};
    };
    const ResolvedAllowList resolved = resolveAllowList({"two.example", "198.51.100.0/24", "gone.example"}, resolver);
    // Three networks: the two addresses of two.example plus the literal /24; gone.example adds
    // none and is listed instead of failing the whole list.
    EXPECT_EQ(resolved.networks.size(), 3u);
    EXPECT_EQ(resolved.unresolved, std::vector<std::string>{"gone.example"});
    EXPECT_TRUE(allowsPeer(resolved.networks, peer("192.0.2.1")));
    EXPECT_TRUE(allowsPeer(resolved.networks, peer("2001:db8::1")));
    EXPECT_TRUE(allowsPeer(resolved.networks, peer("198.51.100.200")));
    EXPECT_FALSE(allowsPeer(resolved.networks, peer("192.0.2.2")));
}

TEST(AllowList, FileRoundTripWithTheLoopbackDefaultWhenMissing) {
    const std::string dir = qvtest::makeScratchDir("allow-list");
    // The test never makes the sub directory, so the first load sees a missing file and falls back
    // to the default, and the save below has to put the file there.
    const std::string path = dir + "/sub/QVAGENT.ALLOW";
    EXPECT_EQ(loadAllowList(path), defaultAllowList());
    for (const char* address : {"127.0.0.1", "::1"})
        EXPECT_TRUE(allowsPeer(resolveAllowList(defaultAllowList()).networks, peer(address))) << address;
    EXPECT_FALSE(allowsPeer(resolveAllowList(defaultAllowList()).networks, peer("192.168.1.1")));

    const std::vector<std::string> entries{"10.0.0.0/8", "build.example"};
    ASSERT_TRUE(saveAllowList(path, entries).ok());
    EXPECT_EQ(loadAllowList(path), entries);
    // An empty saved list loads as empty, unlike a missing file, which loads as the default.
    ASSERT_TRUE(saveAllowList(path, {}).ok());
    EXPECT_TRUE(loadAllowList(path).empty()) << "an emptied list stays empty: nobody is allowed";
    // Written directly without a trailing newline, the single entry is still read.
    qvtest::writeFileBytes(path, "10.0.0.1");
    EXPECT_EQ(loadAllowList(path), std::vector<std::string>{"10.0.0.1"});
}

}  // namespace
}  // namespace qv
