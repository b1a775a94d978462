// The CONVERT verb's character sets: code page 037 for every printable ASCII
// character (AE), and only the characters of LU and mode names and the blank (A).
#include <gtest/gtest.h>

#include "appc/name_conversion.h"

using namespace qv::appc;
using Bytes = std::vector<uint8_t>;

namespace {

// Copies the characters into a byte vector, so the conversions can work on it in place.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// AE accepts any printable ASCII character; A refuses the period and lower case, and a tab is
// refused even by AE.
TEST(AppcNameConversion, AsciiToEbcdicByCharacterSet) {
    struct Case {
        const char* text;
        CharacterSet set;
        bool converted;
        Bytes ebcdic;
    };
    const Case cases[] = {
        {"QUORVANE", CharacterSet::AE, true, {0xD8, 0xE4, 0xD6, 0xD9, 0xE5, 0xC1, 0xD5, 0xC5}},
        {"NETA.LU1", CharacterSet::AE, true, {0xD5, 0xC5, 0xE3, 0xC1, 0x4B, 0xD3, 0xE4, 0xF1}},
        {"NETA@LU1", CharacterSet::A, true, {0xD5, 0xC5, 0xE3, 0xC1, 0x7C, 0xD3, 0xE4, 0xF1}},
        {"#INTER  ", CharacterSet::A, true, {0x7B, 0xC9, 0xD5, 0xE3, 0xC5, 0xD9, 0x40, 0x40}},
        {"$09az{}~", CharacterSet::AE, true, {0x5B, 0xF0, 0xF9, 0x81, 0xA9, 0xC0, 0xD0, 0xA1}},
        {"NETA.LU1", CharacterSet::A, false, {}},
        {"quorvane", CharacterSet::A, false, {}},
        {"TAB\tX", CharacterSet::AE, false, {}},
    };
    for (const Case& c : cases) {
        // Each case converts a fresh copy, so a refused case can be checked against its original
        // text.
        Bytes bytes = bytesOf(c.text);
        EXPECT_EQ(asciiToEbcdic(bytes.data(), bytes.size(), c.set), c.converted) << c.text;
        EXPECT_EQ(bytes, c.converted ? c.ebcdic : bytesOf(c.text)) << c.text << ": refused bytes stay as they were";
    }
}

// Covers all 95 printable characters from 0x20 to 0x7E; the loop stops when c reaches 0x7F, so the
// 8-bit counter never wraps.
TEST(AppcNameConversion, EveryPrintableCharacterComesBackFromEbcdic) {
    Bytes all;
    for (uint8_t c = 0x20; c <= 0x7E; ++c) all.push_back(c);
    Bytes bytes = all;
    ASSERT_TRUE(asciiToEbcdic(bytes.data(), bytes.size(), CharacterSet::AE));
    ASSERT_TRUE(ebcdicToAscii(bytes.data(), bytes.size(), CharacterSet::AE));
    EXPECT_EQ(bytes, all);
}

// The conversion back from EBCDIC checks the character set too: the same three bytes are accepted
// by AE but refused by A, and 0x00 and 0xFF are refused even by AE.
TEST(AppcNameConversion, EbcdicOutsideTheSetIsRefused) {
    struct Case {
        Bytes ebcdic;
        CharacterSet set;
        bool converted;
    };
    const Case cases[] = {
        {{0xD5, 0xC5, 0xE3, 0xC1, 0x7C, 0xE6, 0xD2, 0xE2, 0xF1}, CharacterSet::A, true},
        {{0xD5, 0x4B, 0xE6}, CharacterSet::A, false},
        {{0xD5, 0x4B, 0xE6}, CharacterSet::AE, true},
        {{0x00}, CharacterSet::AE, false},
        {{0xFF}, CharacterSet::AE, false},
    };
    for (const Case& c : cases) {
        Bytes bytes = c.ebcdic;
        const bool converted = ebcdicToAscii(bytes.data(), bytes.size(), c.set);
        EXPECT_EQ(converted, c.converted);
        // Every accepted case here has at least one byte that changes, so "changed" and
        // "converted" can be compared directly.
        EXPECT_EQ(bytes == c.ebcdic, !converted) << "refused bytes stay as they were, converted ones change";
    }
}

}  // namespace
