// The code pages: the built-in display and input tables checked against the printed
// tables row by row, the ASCII and standard EBCDIC pages composed of them with the PC
// code page's glyphs, and the EBCDIC code pages generated from the system's converter:
// every byte they show stored back as itself, national letters and the euro stored as
// the published code page charts (and iconv) have them, and case folding.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "converter_bytes.h"
#include "editor/code_page.h"
#include "editor/pc_glyphs.h"

namespace qv {
namespace {

using qvtest::iconvByte;

// A run of count bytes from `from` mapping one for one onto count values from `to`; in the EBCDIC
// display rows {0x81, 0x61, 9} sends 0x81-0x89 to 'a'-'i'.
struct ByteRun {
    int from;
    int to;
    int count;
};

// The EBCDIC display table as printed (every other byte shows 0xB0).
const ByteRun EBCDIC_DISPLAY_ROWS[] = {
    {0x40, 0x20, 1}, {0x4A, 0x9B, 1}, {0x4B, 0x2E, 1}, {0x4C, 0x3C, 1}, {0x4D, 0x28, 1}, {0x4E, 0x2B, 1},
    {0x4F, 0x7C, 1}, {0x50, 0x26, 1}, {0x5A, 0x21, 1}, {0x5B, 0x24, 1}, {0x5C, 0x2A, 1}, {0x5D, 0x29, 1},
    {0x5E, 0x3B, 1}, {0x5F, 0xBF, 1}, {0x60, 0x2D, 1}, {0x61, 0x2F, 1}, {0x6A, 0x7C, 1}, {0x6B, 0x2C, 1},
    {0x6C, 0x25, 1}, {0x6D, 0x5F, 1}, {0x6E, 0x3E, 1}, {0x6F, 0x3F, 1}, {0x7A, 0x3A, 1}, {0x7B, 0x23, 1},
    {0x7C, 0x40, 1}, {0x7D, 0x27, 1}, {0x7E, 0x3D, 1}, {0x7F, 0x22, 1}, {0x81, 0x61, 9}, {0x8F, 0x2B, 1},
    {0x91, 0x6A, 9}, {0xA1, 0x7E, 1}, {0xA2, 0x73, 8}, {0xAD, 0x5B, 1}, {0xAE, 0xF2, 1}, {0xBD, 0x5D, 1},
    {0xBF, 0x2D, 1}, {0xC0, 0x7B, 1}, {0xC1, 0x41, 9}, {0xD0, 0x7D, 1}, {0xD1, 0x4A, 9}, {0xE0, 0x5C, 1},
    {0xE2, 0x53, 8}, {0xF0, 0x30, 10},
};

// The input table as printed; 0x80-0xFF become 0xB0.
const ByteRun INPUT_ROWS[] = {
    {0x00, 0x00, 4}, {0x04, 0x37, 1}, {0x05, 0x2D, 1}, {0x06, 0x2E, 1}, {0x07, 0x2F, 1}, {0x08, 0x16, 1},
    {0x09, 0x05, 1}, {0x0A, 0x15, 1}, {0x0B, 0x0B, 5}, {0x10, 0x10, 3}, {0x13, 0xB0, 1}, {0x14, 0x3C, 1},
    {0x15, 0x3D, 1}, {0x16, 0x32, 1}, {0x17, 0x26, 1}, {0x18, 0x18, 2}, {0x1A, 0xB0, 1}, {0x1B, 0x27, 1},
    {0x1C, 0x1C, 4}, {0x20, 0x40, 1}, {0x21, 0x5A, 1}, {0x22, 0x7F, 1}, {0x23, 0x7B, 1}, {0x24, 0x5B, 1},
    {0x25, 0x6C, 1}, {0x26, 0x50, 1}, {0x27, 0x7D, 1}, {0x28, 0x4D, 1}, {0x29, 0x5D, 1}, {0x2A, 0x5C, 1},
    {0x2B, 0x4E, 1}, {0x2C, 0x6B, 1}, {0x2D, 0x60, 1}, {0x2E, 0x4B, 1}, {0x2F, 0x61, 1}, {0x30, 0xF0, 10},
    {0x3A, 0x7A, 1}, {0x3B, 0x5E, 1}, {0x3C, 0x4C, 1}, {0x3D, 0x7E, 1}, {0x3E, 0x6E, 1}, {0x3F, 0x6F, 1},
    {0x40, 0x7C, 1}, {0x41, 0xC1, 9}, {0x4A, 0xD1, 9}, {0x53, 0xE2, 8}, {0x5B, 0xAD, 1}, {0x5C, 0xE0, 1},
    {0x5D, 0xBD, 1}, {0x5E, 0x5F, 1}, {0x5F, 0x6D, 1}, {0x60, 0x79, 1}, {0x61, 0x81, 9}, {0x6A, 0x91, 9},
    {0x73, 0xA2, 8}, {0x7B, 0xC0, 1}, {0x7C, 0x6A, 1}, {0x7D, 0xD0, 1}, {0x7E, 0xA1, 1}, {0x7F, 0x07, 1},
};

TEST(CodePage, EbcdicDisplayTableAsPrinted) {
    int expected[256];
    for (int& b : expected) b = 0xB0;
    for (const ByteRun& run : EBCDIC_DISPLAY_ROWS)
        for (int i = 0; i < run.count; ++i) expected[run.from + i] = run.to + i;
    for (int b = 0; b < 256; ++b) EXPECT_EQ(displayByte(Translation::Ebcdic, uint8_t(b)), expected[b]) << b;
}

TEST(CodePage, AsciiDisplayShowsPrintablesOnly) {
    for (int b = 0; b < 256; ++b) {
        // Only 0x20 through 0x7E show as themselves; controls and the upper half show 0xB0.
        const int shown = (b >= 0x20 && b <= 0x7E) ? b : 0xB0;
        EXPECT_EQ(displayByte(Translation::Ascii, uint8_t(b)), shown) << b;
    }
    // A tab is a control too, so it shows as ░ like any other byte outside the printables.
    const uint8_t tab[] = {'a', 0x09, 'b'};
    EXPECT_EQ(shownText(asciiPage(), tab, 3), U"a░b");
}

TEST(CodePage, InputTableAsPrinted) {
    int expected[256];
    for (int& b : expected) b = 0xB0;
    for (const ByteRun& run : INPUT_ROWS)
        for (int i = 0; i < run.count; ++i) expected[run.from + i] = run.to + i;
    // toEbcdic takes an ASCII byte to its EBCDIC byte; {0x41, 0xC1, 9} sends 'A'-'I' to C1-C9 and
    // {0x30, 0xF0, 10} the digits to F0-F9.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(toEbcdic(uint8_t(b)), expected[b]) << b;
}

// The built-in pages show through the PC code page's glyphs and store every character
// the PC code page has: under EBCDIC through the input table.
TEST(CodePage, BuiltInPagesComposeTheTablesAndThePcGlyphs) {
    const CodePage& standard = *ebcdicPage(STANDARD_EBCDIC_PAGE);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(standard.shown[size_t(b)], pcGlyph(displayByte(Translation::Ebcdic, uint8_t(b)))) << b;
        EXPECT_EQ(asciiPage().shown[size_t(b)], pcGlyph(displayByte(Translation::Ascii, uint8_t(b)))) << b;
        // Storing a PC character means finding its PC byte and sending that through the input
        // table, so under EBCDIC 'j' (PC 0x6A) becomes 0x91 and any character in the PC code
        // page's upper half becomes 0xB0.
        EXPECT_EQ(storedByte(standard, pcCharacter(uint8_t(b))), toEbcdic(uint8_t(b))) << b;
        // Under ASCII a PC character is stored as its own PC byte.
        EXPECT_EQ(storedByte(asciiPage(), pcCharacter(uint8_t(b))), uint8_t(b)) << b;
    }
    const uint8_t line[] = {0xC1, 0xC2, 0x4B, 0x79};
    // 0x79 shows as ░ because no display run covers it, although the input table stores '`' as
    // 0x79.
    EXPECT_EQ(shownText(standard, line, 4), U"AB.░");
    EXPECT_EQ(storedByte(standard, U'j'), 0x91);
    EXPECT_EQ(storedByte(standard, U'ä'), 0xB0) << "an accented PC character";
    EXPECT_EQ(storedByte(asciiPage(), U'ä'), 0x84);
    // A character outside the PC code page has no stored byte at all, and storedBytes fails for
    // the whole string if any character does.
    EXPECT_EQ(storedByte(standard, U'€'), std::nullopt) << "not in the PC code page";
    EXPECT_EQ(storedBytes(asciiPage(), U"a€"), std::nullopt);
    EXPECT_EQ(storedBytes(standard, U"ab"), (std::vector<uint8_t>{0x81, 0x82}));
    EXPECT_EQ(standard.substitute, SUBSTITUTE_BYTE);
    // Under ASCII the page number is ignored.
    EXPECT_EQ(&translatingPage(Translation::Ascii, 273), &asciiPage());
    EXPECT_EQ(&translatingPage(Translation::Ebcdic, STANDARD_EBCDIC_PAGE), &standard);
}

TEST(CodePage, BuiltInCaseFolding) {
    // Only a-z fold; '{' and '`' sit beside the letters in ASCII and 0xE1 is above 0x7F, and all
    // three stay.
    uint8_t ascii[] = {'a', 'z', 'A', '{', '`', 0xE1};
    foldCase(asciiPage(), ascii, sizeof ascii);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ascii), sizeof ascii), "AZA{`\xE1");
    // The EBCDIC small letters come in three runs, 81-89, 91-99 and A2-A9, folding to C1-C9, D1-D9
    // and E2-E9; 0x8A and 0xA1 lie in the gaps and C1 is already a capital, so they stay.
    uint8_t small[] = {0x81, 0x82, 0x83, 0x89, 0x91, 0x99, 0xA2, 0xA9, 0x8A, 0xA1, 0xC1};
    foldCase(*ebcdicPage(STANDARD_EBCDIC_PAGE), small, sizeof small);
    const uint8_t folded[] = {0xC1, 0xC2, 0xC3, 0xC9, 0xD1, 0xD9, 0xE2, 0xE9, 0x8A, 0xA1, 0xC1};
    EXPECT_EQ(0, memcmp(small, folded, sizeof folded));
}

TEST(CodePage, OnlyTheListedNumbersArePages) {
    EXPECT_EQ(convertedEbcdicPages().size(), 21u);
    // Numbers next to listed ones, such as 36 and 38 around 37, are not pages.
    for (const uint16_t number : {1, 36, 38, 274, 1025, 1139, 1150, 65535})
        EXPECT_EQ(ebcdicPage(number), nullptr) << number;
    // 37 is written with three digits as "037"; four-digit numbers stay as they are.
    EXPECT_EQ(ebcdicPageNumber(37), "037");
    EXPECT_EQ(ebcdicPageNumber(1141), "1141");
}

class ConvertedPage : public testing::TestWithParam<EbcdicPageName> {};

// Every byte the page shows as a character is stored back as itself; controls show the
// substitute; every character is one the converter writes as that byte.
TEST_P(ConvertedPage, EveryShownByteIsStoredAsItself) {
    const CodePage* page = ebcdicPage(GetParam().number);
    ASSERT_NE(page, nullptr) << "the system's converter lacks IBM" << ebcdicPageNumber(GetParam().number);
    int characters = 0;
    for (int b = 0; b < 256; ++b) {
        const char32_t shown = page->shown[size_t(b)];
        // Bytes shown with the substitute's glyph are the controls; they have no character to
        // store back.
        if (shown == pcGlyph(SUBSTITUTE_BYTE)) continue;
        ++characters;
        EXPECT_EQ(storedByte(*page, shown), uint8_t(b)) << b;
        // The system converter, through iconvByte, must write the same character as the same byte.
        EXPECT_EQ(iconvByte(GetParam().number, shown), uint8_t(b)) << b;
    }
    // With 65 controls, each page shows 191 characters.
    EXPECT_EQ(characters, 256 - 65) << "all but the 65 controls";
    EXPECT_EQ(page->shown[0x00], U'░');
    EXPECT_EQ(page->shown[page->substitute], U'░') << "the SUB control";
    // The SUB control character U+001A is stored as the page's substitute byte, which also shows
    // as ░.
    EXPECT_EQ(storedByte(*page, U'\x1A'), page->substitute);
    // Letters, space and digits sit at the same bytes in every listed page.
    EXPECT_EQ(storedBytes(*page, U"AZ az 09"),
              (std::vector<uint8_t>{0xC1, 0xE9, 0x40, 0x81, 0xA9, 0x40, 0xF0, 0xF9}));
}

// Case folding follows the tables: each small letter folds to its capital's byte.
TEST_P(ConvertedPage, SmallLettersFoldToTheirCapitals) {
    const CodePage* page = ebcdicPage(GetParam().number);
    ASSERT_NE(page, nullptr);
    // Each pair must be present in every listed page, since the stored byte is dereferenced
    // without a check; folding the small letter's byte must give the capital's byte.
    for (const auto& [small, capital] : {std::pair{U'a', U'A'}, std::pair{U'z', U'Z'}, std::pair{U'ä', U'Ä'},
                                         std::pair{U'é', U'É'}, std::pair{U'ø', U'Ø'}, std::pair{U'ñ', U'Ñ'},
                                         std::pair{U'þ', U'Þ'}}) {
        uint8_t byte = *storedByte(*page, small);
        foldCase(*page, &byte, 1);
        EXPECT_EQ(byte, *storedByte(*page, capital)) << uint32_t(small);
    }
    // ß, ÿ and µ have no capital in these pages, and a capital, a digit and '@' fold to
    // themselves.
    for (const char32_t alone : {U'ß', U'ÿ', U'µ', U'A', U'1', U'@'}) {
        uint8_t byte = *storedByte(*page, alone);
        foldCase(*page, &byte, 1);
        EXPECT_EQ(byte, *storedByte(*page, alone)) << "no capital in the page: " << uint32_t(alone);
    }
}

// One instance per converted page, named for example "IBM037" or "IBM1141".
INSTANTIATE_TEST_SUITE_P(CodePage, ConvertedPage, testing::ValuesIn(convertedEbcdicPages().begin(),
                                                                   convertedEbcdicPages().end()),
                         [](const testing::TestParamInfo<EbcdicPageName>& info) {
                             return "IBM" + ebcdicPageNumber(info.param.number);
                         });

// National letters and the euro, as the published code page charts have them.
struct LetterCase {
    uint16_t page;
    char32_t letter;
    uint8_t byte;
};

TEST(CodePage, NationalLettersAreStoredAsTheChartsHaveThem) {
    // 1047 and 37 put '[' at different bytes, 0xAD and 0xBA, so each page needs its own table.
    const LetterCase cases[] = {{273, U'ä', 0xC0}, {284, U'ñ', 0x6A}, {277, U'ø', 0x6A}, {297, U'é', 0xC0},
                                {1141, U'€', 0x9F}, {1047, U'[', 0xAD}, {1047, U']', 0xBD}, {37, U'[', 0xBA}};
    for (const LetterCase& c : cases) {
        const CodePage* page = ebcdicPage(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        // Each case is checked three ways: the system converter, the page's stored byte and the
        // character the page shows at that byte.
        EXPECT_EQ(iconvByte(c.page, c.letter), c.byte) << c.page << " " << uint32_t(c.letter);
        EXPECT_EQ(storedByte(*page, c.letter), c.byte) << c.page << " " << uint32_t(c.letter);
        EXPECT_EQ(page->shown[c.byte], c.letter) << c.page << " " << uint32_t(c.letter);
    }
    EXPECT_EQ(storedByte(*ebcdicPage(273), U'€'), std::nullopt) << "273 has no euro sign";
    // 273 shows ¤ at 0x9F, the byte where 1141 has the euro.
    EXPECT_EQ(ebcdicPage(273)->shown[0x9F], U'¤') << "but the currency sign where 1141 has it";
}

}  // namespace
}  // namespace qv
