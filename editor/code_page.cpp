// The display, input and case-folding tables of the ASCII and EBCDIC translations.
#include "editor/code_page.h"

#include <array>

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

}  // namespace

uint8_t displayByte(Translation translation, uint8_t stored) {
    return translation == Translation::Ebcdic ? EBCDIC_DISPLAY[stored] : ASCII_DISPLAY[stored];
}

std::string toDisplay(Translation translation, const uint8_t* bytes, size_t count) {
    const ByteTable& table = translation == Translation::Ebcdic ? EBCDIC_DISPLAY : ASCII_DISPLAY;
    std::string shown(count, '\0');
    for (size_t i = 0; i < count; ++i) shown[i] = char(table[bytes[i]]);
    return shown;
}

uint8_t toEbcdic(uint8_t ascii) { return ASCII_TO_EBCDIC[ascii]; }

uint8_t inputByte(Translation translation, uint8_t typed) {
    return translation == Translation::Ebcdic ? toEbcdic(typed) : typed;
}

void foldCase(Translation translation, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (translation == Translation::Ebcdic) {
            if (isEbcdicSmallLetter(bytes[i])) bytes[i] = uint8_t(bytes[i] + 0x40);
        } else if (bytes[i] >= 0x61 && bytes[i] <= 0x7A) {
            bytes[i] = uint8_t(bytes[i] - 0x20);
        }
    }
}

}  // namespace qv
