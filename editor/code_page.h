// Code pages: the only place where the editor translates bytes. Line text stays in the
// file's own code page; the painter, the clipboard, Find and the command line ask the
// chosen CodePage which character shows a stored byte, which byte stores a typed or
// pasted character, and which capital a byte folds to. The ASCII page and the standard
// EBCDIC page are composed of the built-in tables below and the PC code page's glyphs;
// the other EBCDIC pages (037, 273, ... 1149) are generated from the system's converter
// (iconv) on first use. The tables are built once and never change: any thread may read them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The translation setting of the process.
enum class Translation : uint8_t { Ascii = 1, Ebcdic = 2 };

// The built-in tables. Shown for every byte that has no mapping (a shaded block in
// code page 437).
inline constexpr uint8_t SUBSTITUTE_BYTE = 0xB0;
// The PC code page byte that shows `stored` under the translation.
uint8_t displayByte(Translation translation, uint8_t stored);
// The EBCDIC byte for an ASCII (PC code page) character.
uint8_t toEbcdic(uint8_t ascii);

// One code page, both ways.
struct CodePage {
    std::array<char32_t, 256> shown{};  // the character that shows each stored byte
    std::array<uint8_t, 256> folded{};  // each byte's capital (itself when it has none)
    std::vector<std::pair<char32_t, uint8_t>> stored;  // the byte of each character the page has, by character
    uint8_t substitute = SUBSTITUTE_BYTE;  // stored for a pasted character the page lacks
};

// The EBCDIC page that the built-in table is.
inline constexpr uint16_t STANDARD_EBCDIC_PAGE = 0;

struct EbcdicPageName {
    uint16_t number;
    const char* region;
};
// The EBCDIC code pages generated from the converter, in the order the menu lists them.
std::span<const EbcdicPageName> convertedEbcdicPages();
// A page's number as it is written: three digits at least ("037", "1141").
std::string ebcdicPageNumber(uint16_t number);

// ASCII: the PC code page's characters stored as they are, shown through the built-in
// ASCII display table.
const CodePage& asciiPage();
// An EBCDIC page: the built-in tables for STANDARD_EBCDIC_PAGE, else one of the
// converted pages; null for any other number and for a page the system's converter lacks.
const CodePage* ebcdicPage(uint16_t number);
// The page that translates under the setting: ASCII's, or the numbered EBCDIC page (the
// standard one when that number does not load; the settings only ever name pages that do).
const CodePage& translatingPage(Translation translation, uint16_t ebcdicNumber);

// The characters that show `count` stored bytes.
std::u32string shownText(const CodePage& page, const uint8_t* bytes, size_t count);
// The byte that stores a typed character; none when the page lacks it.
std::optional<uint8_t> storedByte(const CodePage& page, char32_t character);
// The bytes that store a text; none when the page lacks one of its characters.
std::optional<std::vector<uint8_t>> storedBytes(const CodePage& page, std::u32string_view text);
// Folds the bytes to their capitals in place (under the built-in tables: a-z under
// ASCII, the EBCDIC small letters 0x81-0x89, 0x91-0x99, 0xA2-0xA9 under EBCDIC).
void foldCase(const CodePage& page, uint8_t* bytes, size_t count);

}  // namespace qv
