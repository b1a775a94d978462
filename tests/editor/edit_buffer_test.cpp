// The edit buffer: loading the cursor line, storing it back, and hex typing in
// overtype and insert mode.
#include <gtest/gtest.h>

#include <string>

#include "editor/edit_buffer.h"

namespace qv {
namespace {

// Reads line n as raw bytes of its stored length, so the zero bytes in the hex cases take part in
// the comparison.
std::string textOf(const Document& document, uint32_t n) {
    const Line& line = lineByNumber(document, n);
    return std::string(reinterpret_cast<const char*>(line.text), line.length);
}

// The GrowMargin::Typing margin decides the capacity the line gets. A fatal assertion here leaves
// only this helper, so the calling test goes on after a refused line.
void setText(Document& document, uint32_t n, const std::string& text) {
    ASSERT_TRUE(setLineText(document, n, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()),
                            GrowMargin::Typing));
}

TEST(EditBuffer, LoadsAndStoresTheCursorLine) {
    Document document;
    ViewState view;
    ASSERT_TRUE(createEmpty(document, view));
    setText(document, 1, std::string(3000, 'q'));  // capacity above the 2048-byte buffer
    EditBuffer buffer;
    loadEditBuffer(buffer, document, 1);
    // The buffer is the line's length plus 2048, here 3000 + 2048 = 5048 bytes. The 3036-byte
    // capacity is not used in this sum.
    EXPECT_EQ(buffer.bytes.size(), 3000u + 2048u);
    EXPECT_EQ(buffer.length, 3000u);
    putByte(buffer, 1, 'A', false);       // overtype
    putByte(buffer, 3001, 'Z', false);    // past the end: added
    putByte(buffer, 2, 'B', true);        // insert
    ASSERT_TRUE(storeEditBuffer(buffer, document, GrowMargin::Typing));
    // Trace: 'A' overtypes the first q. 'Z' at 3001 lands just past the 3000 bytes and is added.
    // 'B' inserted at column 2 shifts the rest right. That gives "AB", 2999 q's and "Z", 3002
    // bytes in all, which matches longestLength below.
    EXPECT_EQ(textOf(document, 1), "AB" + std::string(2999, 'q') + "Z");
    // The 3002 stored bytes fit in the 3036 bytes that setText's Typing margin gave the line, so
    // storing keeps that capacity.
    EXPECT_EQ(lineByNumber(document, 1).capacity, 3000u + 36u);  // room enough: not grown
    EXPECT_EQ(document.longestLength, 3002u);
}

// One row of the hex typing table. Digits '4' then '1' are typed at column in the given mode, and
// the line is checked after each digit.
struct HexCase {
    const char* name;
    bool insert;
    std::string before;
    uint32_t column;
    std::string afterFirst;   // line after the first digit
    std::string afterSecond;  // line after the second digit
};

class HexTypingTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexTypingTest, TwoDigitsMakeOneByte) {
    const HexCase& c = GetParam();
    Document document;
    ViewState view;
    ASSERT_TRUE(createEmpty(document, view));
    setText(document, 1, c.before);
    EditBuffer buffer;
    HexEntry entry;
    loadEditBuffer(buffer, document, 1);
    // Flags are cleared after setup, so the Modified check below sees only what the hex digits
    // did.
    document.flags = 0;
    ASSERT_EQ(typeHexDigit(buffer, entry, document, c.column, '4', c.insert), HexTyping::FirstDigit);
    EXPECT_EQ(textOf(document, 1), c.afterFirst);
    EXPECT_TRUE(entry.pending);
    EXPECT_FALSE(canSwapInsertMode(entry));
    // Modified only when the line changed (in insert mode the first digit only waits).
    EXPECT_EQ(document.has(DocFlags::Modified), c.afterFirst != c.before);
    ASSERT_EQ(typeHexDigit(buffer, entry, document, c.column, '1', c.insert), HexTyping::SecondDigit);
    EXPECT_EQ(textOf(document, 1), c.afterSecond);
    EXPECT_FALSE(entry.pending);
    EXPECT_TRUE(canSwapInsertMode(entry));
}

// In overtype the first digit replaces the high nibble at once: 0x00 becomes 0x40, and 0x7F
// becomes 0x4F, keeping the low F. The second digit then sets the low nibble, which gives 0x41,
// 'A'. In insert mode the line is unchanged after the first digit, and the second digit inserts
// 'A' before the byte at column.
INSTANTIATE_TEST_SUITE_P(
    Modes, HexTypingTest,
    testing::Values(HexCase{"OvertypeZero", false, std::string("\0z", 2), 1, std::string("\x40z"), "Az"},
                    HexCase{"OvertypeKeepsLowNibble", false, "\x7F", 1, "\x4F", "A"},
                    HexCase{"InsertBeforeTheByte", true, std::string("\0z", 2), 1, std::string("\0z", 2),
                            std::string("A\0z", 3)},
                    HexCase{"OvertypePastTheEndAdds", false, "ab", 3, "ab\x40", "abA"},
                    HexCase{"InsertAtTheEnd", true, "ab", 3, "ab", "abA"}),
    [](const testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

TEST(HexTyping, NonHexCharactersAreRefused) {
    Document document;
    ViewState view;
    ASSERT_TRUE(createEmpty(document, view));
    setText(document, 1, "xy");
    document.flags = 0;
    EditBuffer buffer;
    HexEntry entry;
    loadEditBuffer(buffer, document, 1);
    // Each of 'g', 'G', space, 'z' and '-' is refused and changes neither the line nor the flags.
    // 'a' and then 'F' are taken in either case and overtype column 1 with 0xAF.
    for (char c : std::string("gG z-")) EXPECT_EQ(typeHexDigit(buffer, entry, document, 1, c, false), HexTyping::Refused);
    EXPECT_EQ(textOf(document, 1), "xy");
    EXPECT_FALSE(document.has(DocFlags::Modified));
    EXPECT_EQ(typeHexDigit(buffer, entry, document, 1, 'a', false), HexTyping::FirstDigit);
    EXPECT_EQ(typeHexDigit(buffer, entry, document, 1, 'F', false), HexTyping::SecondDigit);
    EXPECT_EQ(textOf(document, 1), "\xAFy");
}

}  // namespace
}  // namespace qv
