// The options dialogs' reading rules without widgets: decimal text, dotted addresses,
// "(default)" as the port, what counts as a change.
#include <gtest/gtest.h>

#include "agent/config_options.h"

namespace qv {
namespace {

// parseDecimal skips leading spaces and takes one sign directly before digits. It stops at the
// first non-digit, gives 0 when no digit comes first, and keeps 32 bits: 4294967297 is 2^32 + 1,
// so it reads as 1.
TEST(ConfigOptions, DecimalTextIsReadAsTheDialogsReadIt) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"24", 24}, {"  12abc", 12}, {"abc", 0}, {"", 0}, {"-5", -5}, {"+7", 7}, {"- 5", 0}, {"4294967297", 1}};
    for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
}

// An address is one 32-bit value with the first dotted part in the top byte: 0xC0A80102 is
// C0.A8.01.02, i.e. 192.168.1.2. Text that is no address reads as 0xFFFFFFFF, and port 0 is shown
// as "(default)".
TEST(ConfigOptions, AddressesAndPortsAreShownAndReadBack) {
    EXPECT_EQ(formatDottedAddress(0), "0.0.0.0");
    EXPECT_EQ(formatDottedAddress(0xC0A80102), "192.168.1.2");
    EXPECT_EQ(parseDottedAddress("192.168.1.2"), 0xC0A80102u);
    EXPECT_EQ(parseDottedAddress("0.0.0.0"), 0u);
    EXPECT_EQ(parseDottedAddress("not an address"), 0xFFFFFFFFu);
    EXPECT_EQ(formatPort(0), "(default)");
    EXPECT_EQ(formatPort(7000), "7000");
}

TEST(ConfigOptions, DefaultAsThePortStoresZeroAndShowsDefaultAgain) {
    AgentConfig config;
    config.tcpipPort = 7000;
    TcpipOptions entered = tcpipOptionsOf(config);
    EXPECT_EQ(entered.address, "0.0.0.0");
    EXPECT_EQ(entered.port, "7000");
    entered.port = "(default)";
    EXPECT_TRUE(storeTcpipOptions(config, entered));
    EXPECT_EQ(config.tcpipPort, 0u);
    EXPECT_EQ(tcpipOptionsOf(config).port, "(default)");
    // Storing the options just shown reports no change, because "(default)" reads back to the
    // stored 0.
    EXPECT_FALSE(storeTcpipOptions(config, tcpipOptionsOf(config)));
}

// A session count of letters stores 0 and "-12" stores -12; each store still reports a change.
TEST(ConfigOptions, LettersAsASessionCountStoreZeroAndAMinusSignANegativeCount) {
    AgentConfig config;
    EXPECT_TRUE(storeNpipeOptions(config, {"many", false}));
    EXPECT_EQ(config.npipeMaxSessions, 0);
    EXPECT_TRUE(storeAppcOptions(config, {"#INTER", "-12", false}));
    EXPECT_EQ(config.appcMaxSessions, -12);
    // Only the first four characters count.
    EXPECT_TRUE(storeTcpipOptions(config, {"0.0.0.0", "7000", "123456", false}));
    EXPECT_EQ(config.tcpipMaxSessions, 1234);
}

// Each store returns whether a field changed, so storing the options as shown is false, while
// ticking only the auto-start box is true.
TEST(ConfigOptions, OkWithoutAChangeIsNoChangeAndTheAutoStartBoxAloneIsOne) {
    AgentConfig config;
    EXPECT_FALSE(storeNpipeOptions(config, npipeOptionsOf(config)));
    EXPECT_FALSE(storeTcpipOptions(config, tcpipOptionsOf(config)));
    EXPECT_FALSE(storeAppcOptions(config, appcOptionsOf(config)));
    NpipeOptions entered = npipeOptionsOf(config);
    entered.autoStart = true;
    EXPECT_TRUE(storeNpipeOptions(config, entered));
    EXPECT_EQ(config.npipeAutoStart, 1);
    EXPECT_TRUE(npipeOptionsOf(config).autoStart);
}

// The mode name is cut to MODE_NAME_TEXT_MAX characters: "ABCDEFGHIJKLMN" keeps its first 11 and
// becomes "ABCDEFGHIJK".
TEST(ConfigOptions, AModeNameKeepsAtMostElevenCharacters) {
    AgentConfig config;
    EXPECT_TRUE(storeAppcOptions(config, {"ABCDEFGHIJKLMN", "24", false}));
    EXPECT_EQ(config.appcModeName, "ABCDEFGHIJK");
    EXPECT_EQ(MODE_NAME_TEXT_MAX, 11);
}

}  // namespace
}  // namespace qv
