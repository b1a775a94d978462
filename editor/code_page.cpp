// The built-in tables, the pages composed of them and the pages generated from the
// system's converter; see code_page.h.
#include "editor/code_page.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>

#include "editor/pc_glyphs.h"
#include "shared/byte_order.h"

namespace qv {

namespace {

using ByteTable = std::array<uint8_t, 256>;

// Maps `count` consecutive bytes from `from` to consecutive bytes from `to`.
constexpr void mapRun(ByteTable& table, int from, int to, int count) {
    for (int i = 0; i < count; ++i) table[size_t(from + i)] = uint8_t(to + i);
}

constexpr ByteTable makeAsciiDisplay() {
    ByteTable table{};
    for (int b = 0; b < 256; ++b) table[size_t(b)] = (b >= 0x20 && b <= 0x7E) ? uint8_t(b) : SUBSTITUTE_BYTE;
    return table;
}

constexpr ByteTable makeEbcdicDisplay() {
    ByteTable table{};
    for (auto& b : table) b = SUBSTITUTE_BYTE;
    constexpr uint8_t single[][2] = {
        {0x40, 0x20}, {0x4A, 0x9B}, {0x4B, 0x2E}, {0x4C, 0x3C}, {0x4D, 0x28}, {0x4E, 0x2B}, {0x4F, 0x7C},
        {0x50, 0x26}, {0x5A, 0x21}, {0x5B, 0x24}, {0x5C, 0x2A}, {0x5D, 0x29}, {0x5E, 0x3B}, {0x5F, 0xBF},
        {0x60, 0x2D}, {0x61, 0x2F}, {0x6A, 0x7C}, {0x6B, 0x2C}, {0x6C, 0x25}, {0x6D, 0x5F}, {0x6E, 0x3E},
        {0x6F, 0x3F}, {0x7A, 0x3A}, {0x7B, 0x23}, {0x7C, 0x40}, {0x7D, 0x27}, {0x7E, 0x3D}, {0x7F, 0x22},
        {0x8F, 0x2B}, {0xA1, 0x7E}, {0xAD, 0x5B}, {0xAE, 0xF2}, {0xBD, 0x5D}, {0xBF, 0x2D}, {0xC0, 0x7B},
        {0xD0, 0x7D}, {0xE0, 0x5C},
    };
    for (const auto& pair : single) table[pair[0]] = pair[1];
    mapRun(table, 0x81, 0x61, 9);  // a-i
    mapRun(table, 0x91, 0x6A, 9);  // j-r
    mapRun(table, 0xA2, 0x73, 8);  // s-z
    mapRun(table, 0xC1, 0x41, 9);  // A-I
    mapRun(table, 0xD1, 0x4A, 9);  // J-R
    mapRun(table, 0xE2, 0x53, 8);  // S-Z
    mapRun(table, 0xF0, 0x30, 10); // 0-9
    return table;
}

constexpr ByteTable makeAsciiToEbcdic() {
    ByteTable table{};
    for (auto& b : table) b = SUBSTITUTE_BYTE;  // 0x80-0xFF and the unmapped controls
    mapRun(table, 0x00, 0x00, 4);
    mapRun(table, 0x0B, 0x0B, 5);
    mapRun(table, 0x10, 0x10, 3);
    mapRun(table, 0x18, 0x18, 2);
    mapRun(table, 0x1C, 0x1C, 4);
    mapRun(table, 0x30, 0xF0, 10);
    mapRun(table, 0x41, 0xC1, 9);
    mapRun(table, 0x4A, 0xD1, 9);
    mapRun(table, 0x53, 0xE2, 8);
    mapRun(table, 0x61, 0x81, 9);
    mapRun(table, 0x6A, 0x91, 9);
    mapRun(table, 0x73, 0xA2, 8);
    constexpr uint8_t single[][2] = {
        {0x04, 0x37}, {0x05, 0x2D}, {0x06, 0x2E}, {0x07, 0x2F}, {0x08, 0x16}, {0x09, 0x05}, {0x0A, 0x15},
        {0x13, 0xB0}, {0x14, 0x3C}, {0x15, 0x3D}, {0x16, 0x32}, {0x17, 0x26}, {0x1A, 0xB0}, {0x1B, 0x27},
        {0x20, 0x40}, {0x21, 0x5A}, {0x22, 0x7F}, {0x23, 0x7B}, {0x24, 0x5B}, {0x25, 0x6C}, {0x26, 0x50},
        {0x27, 0x7D}, {0x28, 0x4D}, {0x29, 0x5D}, {0x2A, 0x5C}, {0x2B, 0x4E}, {0x2C, 0x6B}, {0x2D, 0x60},
        {0x2E, 0x4B}, {0x2F, 0x61}, {0x3A, 0x7A}, {0x3B, 0x5E}, {0x3C, 0x4C}, {0x3D, 0x7E}, {0x3E, 0x6E},
        {0x3F, 0x6F}, {0x40, 0x7C}, {0x5B, 0xAD}, {0x5C, 0xE0}, {0x5D, 0xBD}, {0x5E, 0x5F}, {0x5F, 0x6D},
        {0x60, 0x79}, {0x7B, 0xC0}, {0x7C, 0x6A}, {0x7D, 0xD0}, {0x7E, 0xA1}, {0x7F, 0x07},
    };
    for (const auto& pair : single) table[pair[0]] = pair[1];
    return table;
}

constexpr ByteTable ASCII_DISPLAY = makeAsciiDisplay();
constexpr ByteTable EBCDIC_DISPLAY = makeEbcdicDisplay();
constexpr ByteTable ASCII_TO_EBCDIC = makeAsciiToEbcdic();

bool isEbcdicSmallLetter(uint8_t b) {
    return (b >= 0x81 && b <= 0x89) || (b >= 0x91 && b <= 0x99) || (b >= 0xA2 && b <= 0xA9);
}

constexpr EbcdicPageName CONVERTED_PAGES[] = {
    {37, "USA, Canada"},
    {273, "Germany, Austria"},
    {277, "Denmark, Norway"},
    {278, "Finland, Sweden"},
    {280, "Italy"},
    {284, "Spain, Latin America"},
    {285, "United Kingdom"},
    {297, "France"},
    {500, "International"},
    {871, "Iceland"},
    {1047, "Latin-1, open systems"},
    {1140, "USA, Canada, with euro"},
    {1141, "Germany, Austria, with euro"},
    {1142, "Denmark, Norway, with euro"},
    {1143, "Finland, Sweden, with euro"},
    {1144, "Italy, with euro"},
    {1145, "Spain, Latin America, with euro"},
    {1146, "United Kingdom, with euro"},
    {1147, "France, with euro"},
    {1148, "International, with euro"},
    {1149, "Iceland, with euro"},
};

void sortStored(CodePage& page) {
    std::sort(page.stored.begin(), page.stored.end());
    // One byte per character (the lowest, should a page give two).
    page.stored.erase(std::unique(page.stored.begin(), page.stored.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      page.stored.end());
}

// The ASCII page or the standard EBCDIC page: the built-in display table through the PC
// code page's glyphs; every PC code page character stored as its byte (under EBCDIC
// through the input table); the built-in case folding.
CodePage composedPage(Translation translation) {
    const bool ebcdic = translation == Translation::Ebcdic;
    CodePage page;
    for (int b = 0; b < 256; ++b) {
        const uint8_t byte = uint8_t(b);
        page.shown[size_t(b)] = pcGlyph(displayByte(translation, byte));
        page.stored.emplace_back(pcCharacter(byte), ebcdic ? toEbcdic(byte) : byte);
        if (ebcdic) page.folded[size_t(b)] = isEbcdicSmallLetter(byte) ? uint8_t(byte + 0x40) : byte;
        else page.folded[size_t(b)] = (byte >= 'a' && byte <= 'z') ? uint8_t(byte - 0x20) : byte;
    }
    sortStored(page);
    return page;
}

// One iconv conversion descriptor.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return handle_ != iconv_t(-1); }

    // Converts the input whole into `out`; the bytes written, none when it is refused.
    std::optional<size_t> convert(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // from the initial state
        char* inAt = const_cast<char*>(reinterpret_cast<const char*>(in));
        char* outAt = reinterpret_cast<char*>(out);
        size_t inLeft = inSize;
        size_t outLeft = outSize;
        if (iconv(handle_, &inAt, &inLeft, &outAt, &outLeft) == size_t(-1) || inLeft != 0) return std::nullopt;
        return outSize - outLeft;
    }

private:
    iconv_t handle_;
};

// The UTF-8 character classes of the C library, for the capitals of characters.
class CaseLocale {
public:
    CaseLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr))) {}
    ~CaseLocale() {
        if (ok()) freelocale(locale_);
    }
    CaseLocale(const CaseLocale&) = delete;
    CaseLocale& operator=(const CaseLocale&) = delete;

    bool ok() const { return locale_ != locale_t(nullptr); }
    char32_t capital(char32_t character) const { return char32_t(towupper_l(wint_t(character), locale_)); }

private:
    locale_t locale_;
};

bool isControl(char32_t character) { return character < 0x20 || (character >= 0x7F && character < 0xA0); }

// The character of an EBCDIC byte, as the converter reads it.
std::optional<char32_t> characterOf(Converter& toUnicode, uint8_t byte) {
    uint8_t out[4];
    if (toUnicode.convert(&byte, 1, out, sizeof out) != sizeof out) return std::nullopt;
    return char32_t(getU32Le(out));
}

// The EBCDIC byte of a character, as the converter writes it.
std::optional<uint8_t> byteOf(Converter& fromUnicode, char32_t character) {
    uint8_t in[4];
    putU32Le(in, uint32_t(character));
    uint8_t out[4];
    if (fromUnicode.convert(in, sizeof in, out, sizeof out) != size_t(1)) return std::nullopt;
    return out[0];
}

// A page from the converter: each byte shows its character (a control or a byte the
// converter does not read shows the substitute), each character the page has is stored
// as the converter writes it, and a byte folds to the byte of its character's capital
// when the page has that. Pasted characters the page lacks become its SUB control.
// None when the converter or the character classes are missing.
std::optional<CodePage> convertedPage(uint16_t number) {
    const std::string name = "IBM" + ebcdicPageNumber(number);
    Converter toUnicode("UTF-32LE", name.c_str());
    Converter fromUnicode(name.c_str(), "UTF-32LE");
    const CaseLocale cases;
    if (!toUnicode.ok() || !fromUnicode.ok() || !cases.ok()) return std::nullopt;
    CodePage page;
    std::array<std::optional<char32_t>, 256> characters;
    for (int b = 0; b < 256; ++b) {
        const std::optional<char32_t> character = characterOf(toUnicode, uint8_t(b));
        characters[size_t(b)] = character;
        page.shown[size_t(b)] = !character || isControl(*character) ? pcGlyph(SUBSTITUTE_BYTE) : *character;
        if (!character) continue;
        if (const std::optional<uint8_t> byte = byteOf(fromUnicode, *character))
            page.stored.emplace_back(*character, *byte);
    }
    sortStored(page);
    const std::optional<uint8_t> sub = storedByte(page, U'\x1A');
    if (!sub) return std::nullopt;
    page.substitute = *sub;
    for (int b = 0; b < 256; ++b) {
        page.folded[size_t(b)] = uint8_t(b);
        if (!characters[size_t(b)]) continue;
        const char32_t capital = cases.capital(*characters[size_t(b)]);
        if (capital == *characters[size_t(b)]) continue;
        if (const std::optional<uint8_t> byte = storedByte(page, capital)) page.folded[size_t(b)] = *byte;
    }
    return page;
}

// The converted pages, in the order of CONVERTED_PAGES, generated together on first use.
const std::vector<std::optional<CodePage>>& convertedPages() {
    static const std::vector<std::optional<CodePage>> pages = [] {
        std::vector<std::optional<CodePage>> made;
        for (const EbcdicPageName& name : CONVERTED_PAGES) made.push_back(convertedPage(name.number));
        return made;
    }();
    return pages;
}

}  // namespace

uint8_t displayByte(Translation translation, uint8_t stored) {
    return translation == Translation::Ebcdic ? EBCDIC_DISPLAY[stored] : ASCII_DISPLAY[stored];
}

uint8_t toEbcdic(uint8_t ascii) { return ASCII_TO_EBCDIC[ascii]; }

std::span<const EbcdicPageName> convertedEbcdicPages() { return CONVERTED_PAGES; }

std::string ebcdicPageNumber(uint16_t number) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", unsigned(number));
    return text;
}

const CodePage& asciiPage() {
    static const CodePage page = composedPage(Translation::Ascii);
    return page;
}

const CodePage* ebcdicPage(uint16_t number) {
    if (number == STANDARD_EBCDIC_PAGE) {
        static const CodePage standard = composedPage(Translation::Ebcdic);
        return &standard;
    }
    const auto known = std::find_if(std::begin(CONVERTED_PAGES), std::end(CONVERTED_PAGES),
                                    [number](const EbcdicPageName& name) { return name.number == number; });
    if (known == std::end(CONVERTED_PAGES)) return nullptr;
    const std::optional<CodePage>& page = convertedPages()[size_t(known - std::begin(CONVERTED_PAGES))];
    return page ? &*page : nullptr;
}

const CodePage& translatingPage(Translation translation, uint16_t ebcdicNumber) {
    if (translation == Translation::Ascii) return asciiPage();
    const CodePage* page = ebcdicPage(ebcdicNumber);
    return page != nullptr ? *page : *ebcdicPage(STANDARD_EBCDIC_PAGE);
}

std::u32string shownText(const CodePage& page, const uint8_t* bytes, size_t count) {
    std::u32string shown(count, U'\0');
    for (size_t i = 0; i < count; ++i) shown[i] = page.shown[bytes[i]];
    return shown;
}

std::optional<uint8_t> storedByte(const CodePage& page, char32_t character) {
    const auto at = std::lower_bound(page.stored.begin(), page.stored.end(), character,
                                     [](const auto& entry, char32_t c) { return entry.first < c; });
    if (at == page.stored.end() || at->first != character) return std::nullopt;
    return at->second;
}

std::optional<std::vector<uint8_t>> storedBytes(const CodePage& page, std::u32string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size());
    for (const char32_t character : text) {
        const std::optional<uint8_t> byte = storedByte(page, character);
        if (!byte) return std::nullopt;
        bytes.push_back(*byte);
    }
    return bytes;
}

void foldCase(const CodePage& page, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) bytes[i] = page.folded[bytes[i]];
}

}  // namespace qv
