// Byte layout of the 16-byte message header and of text messages built on it.
#include <gtest/gtest.h>

#include <vector>

#include "shared/byte_order.h"
#include "shared/message.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

// Joins the 16 header bytes and the payload into exactly what goes on the wire.
std::vector<uint8_t> wireBytes(const Message& m) {
    const HeaderBytes h = encodeHeader(m.header);
    std::vector<uint8_t> bytes(h.begin(), h.end());
    bytes.insert(bytes.end(), m.payload.begin(), m.payload.end());
    return bytes;
}

TEST(MessageHeader, OpenWithFiveByteTitleAndMinimizeBit) {
    const Message m = makeBareTextMessage(MSG_OPEN, "Hello", 1);
    // The code is little-endian in bytes 0-3 and the length 5 is big-endian in bytes 4-7. The last
    // argument, 1, lands big-endian in bytes 10-11. A bare text message carries no terminator.
    const std::vector<uint8_t> expected = {0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
                                           0x01, 0x00, 0x00, 0x00, 0x00, 'H',  'e',  'l',  'l',  'o'};
    EXPECT_EQ(wireBytes(m), expected);
}

TEST(MessageHeader, PushButtonEventForControl301) {
    const Message m = makeTextMessage(MSG_EVENT, "PUSHBUTTON", 301);
    // makeTextMessage appends a NUL, so the 10 characters of "PUSHBUTTON" give a length of 0x0B =
    // 11. The value 301 = 0x012D goes big-endian into bytes 10-11.
    std::vector<uint8_t> expected = {0x03, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x0B,
                                     0x00, 0x00, 0x01, 0x2D, 0x00, 0x00, 0x00, 0x00};
    for (char c : std::string("PUSHBUTTON")) expected.push_back(uint8_t(c));
    expected.push_back(0);
    EXPECT_EQ(wireBytes(m), expected);
}

TEST(MessageHeader, FieldByteOrders) {
    MessageHeader h;
    h.code = 0x04000001;
    h.length = 300;
    h.flags = MSGF_EBCDIC;
    h.param16 = 0x1234;
    h.param32 = 0x0A0B0C0D;
    const HeaderBytes b = encodeHeader(h);
    // Only the code is little-endian. The length 300 = 0x012C appears as 00 00 01 2C, the flags
    // sit at 8-9, 0x1234 at 10-11 and param32 at 12-15, all big-endian.
    const HeaderBytes expected = {0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0x2C,
                                  0x20, 0x00, 0x12, 0x34, 0x0A, 0x0B, 0x0C, 0x0D};
    EXPECT_EQ(b, expected);
    EXPECT_EQ(decodeHeader(b.data()), h);
}

TEST(MessageHeader, UnusedFieldsAreZero) {
    const HeaderBytes b = encodeHeader(makeEmptyMessage(MSG_CLOSE).header);
    // A message with no payload carries only its code; the length, flags and both params are all
    // zero bytes.
    const HeaderBytes expected = {0x31, 0x00, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(b, expected);
}

TEST(Message, TextReadsTheSameWithAndWithoutTerminator) {
    // A receiver stores length + 1 bytes, zero-filled.
    Message bare = makeBareTextMessage(MSG_OPEN, "Title");
    // text() stops at the first NUL, so both messages read "Title" while their lengths differ by
    // the terminator: 5 against 6.
    bare.payload.push_back(0);
    Message terminated = makeTextMessage(MSG_OPEN, "Title");
    terminated.payload.push_back(0);
    EXPECT_EQ(bare.text(), "Title");
    EXPECT_EQ(terminated.text(), "Title");
    EXPECT_EQ(bare.header.length, 5u);
    EXPECT_EQ(terminated.header.length, 6u);
}

TEST(Message, EmptyAndNulOnlyPayloads) {
    EXPECT_EQ(makeEmptyMessage(MSG_SAVE_BEGIN).header.length, 0u);
    EXPECT_EQ(makeEmptyMessage(MSG_SAVE_BEGIN).text(), "");
    // An empty string still sends its terminator, so the length is 1, yet it reads as empty just
    // like a payload of length 0.
    const Message nul = makeTextMessage(MSG_SAVE_BEGIN, "");
    EXPECT_EQ(nul.header.length, 1u);
    EXPECT_EQ(nul.text(), "");
}

TEST(ByteOrder, SwapsAndPuts) {
    EXPECT_EQ(swap16(0x1234), 0x3412);
    EXPECT_EQ(swap32(0x12345678u), 0x78563412u);
    uint8_t b[4];
    putU32Be(b, 0x01020304u);
    // The bytes 01 02 03 04 stored big-endian read back reversed when taken as little-endian, and
    // 0xBEEF stored as EF BE likewise reads back as 0xEFBE.
    EXPECT_EQ(getU32Le(b), 0x04030201u);
    putU16Le(b, 0xBEEF);
    EXPECT_EQ(getU16Be(b), 0xEFBE);
}

}  // namespace
}  // namespace qv
