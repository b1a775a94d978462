// The 130-byte connection block: every field at its offset, both holders' views.
#include <gtest/gtest.h>

#include <cstring>

#include "shared/byte_order.h"
#include "shared/connection_block.h"

namespace qv {
namespace {

// Every field gets a different value, so a field written at the wrong offset or two swapped fields
// show up as a mismatch. The handle of -1 must come out as four 0xFF bytes.
ConnectionBlock distinctBlock() {
    ConnectionBlock b;
    b.kind = KIND_TCPIP;
    b.reserved1 = 200;
    b.handle = -1;
    b.address = 0x11111111;
    b.receiverThread = 0x22222222;
    b.reserved3 = 0x33333333;
    b.queueHead = 0x44444444;
    b.replyText = 0x55555555;
    b.queueEvent = 0x66666666;
    b.replyEvent = 0x77777777;
    b.queueMutex = 0x88888888;
    b.reserved4 = 0x99999999;
    b.sessionCounter = 0xAAAAAAAA;
    b.readyEvent = 0xBBBBBBBB;
    b.closeEvent = 0xCCCCCCCC;
    b.resourceCounter = 1000;
    b.setName("host (10.0.0.1)");
    return b;
}

// Walks the encoded bytes by hand, all little-endian: an 8-byte signature, 16-bit fields at 8 and
// 10, the handle at 12, twelve 32-bit words from 16, a 16-bit counter at 64 and the name from 66.
TEST(ConnectionBlock, EveryFieldAtItsOffset) {
    const BlockBytes bytes = encodeBlock(distinctBlock());
    const uint8_t* p = bytes.data();
    EXPECT_EQ(std::memcmp(p, "$CONNBLK", 8), 0);
    EXPECT_EQ(getU16Le(p + 8), KIND_TCPIP);
    EXPECT_EQ(getU16Le(p + 10), 200);
    EXPECT_EQ(getU32Le(p + 12), 0xFFFFFFFFu);
    const uint32_t words[] = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666,
                              0x77777777, 0x88888888, 0x99999999, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC};
    // Word i sits at 16 + 4*i, so the twelfth word (i = 11) covers bytes 60 to 63 and ends just
    // where the counter at 64 starts.
    for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(getU32Le(p + 16 + 4 * i), words[i]) << "offset " << 16 + 4 * i;
    EXPECT_EQ(getU16Le(p + 64), 1000);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 66), "host (10.0.0.1)");
    // Byte 129 is the last of the 130 bytes, so the name area must end zeroed.
    EXPECT_EQ(p[129], 0);
}

// Decoding what encodeBlock wrote must give back an equal block, which shows that both holders
// agree on every offset.
TEST(ConnectionBlock, WrittenByOneSideReadByTheOther) {
    const ConnectionBlock agentSide = distinctBlock();
    const BlockBytes wire = encodeBlock(agentSide);
    ASSERT_TRUE(hasBlockSignature(wire.data()));
    EXPECT_EQ(decodeBlock(wire.data()), agentSide);
}

TEST(ConnectionBlock, SignatureCheck) {
    BlockBytes bytes = encodeBlock(ConnectionBlock{});
    EXPECT_TRUE(hasBlockSignature(bytes.data()));
    // Byte 7 is the last byte of the 8-byte signature, so changing that one byte is enough to fail
    // the check.
    bytes[7] = 'X';
    EXPECT_FALSE(hasBlockSignature(bytes.data()));
}

TEST(ConnectionBlock, NameIsCutSoTheTerminatorFits) {
    ConnectionBlock b;
    // The name area runs from byte 66 to byte 129, which is 64 bytes. setName keeps 63 of the 100
    // characters so that name[63] stays a terminator.
    b.setName(std::string(100, 'n'));
    EXPECT_EQ(b.nameText(), std::string(63, 'n'));
    EXPECT_EQ(b.name[63], 0);
}

TEST(ConnectionBlock, AppcLuAndModeNameShareTheNameField) {
    ConnectionBlock b;
    b.setName("NETA.PARTNER");
    // The mode name is stored at byte 106, which is 40 bytes into the name area. "NETA.PARTNER"
    // plus its terminator ends at byte 78, so both strings survive encoding and decoding.
    b.setModeName("#INTER");
    const BlockBytes bytes = encodeBlock(b);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 66), "NETA.PARTNER");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 106), "#INTER");
    EXPECT_EQ(decodeBlock(bytes.data()).modeNameText(), "#INTER");
}

TEST(ConnectionBlock, Kinds) {
    EXPECT_TRUE(isKnownKind(KIND_NPIPE));
    EXPECT_TRUE(isKnownKind(KIND_APPC));
    EXPECT_TRUE(isKnownKind(KIND_TCPIP));
    // 0x6004 is none of the three kinds, so it must be rejected.
    EXPECT_FALSE(isKnownKind(0x6004));
}

}  // namespace
}  // namespace qv
