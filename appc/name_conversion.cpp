// ASCII to EBCDIC code page 037 for the printable characters, one table, read both ways.
#include "name_conversion.h"

#include <array>

namespace qv::appc {

namespace {

// EBCDIC of ASCII 0x20 to 0x7E.
constexpr uint8_t EBCDIC_OF_PRINTABLE[95] = {
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,  // space to /
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,  // 0 to ?
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,  // @ to O
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,  // P to _
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,  // ` to o
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1,        // p to ~
};

bool inSet(uint8_t ascii, CharacterSet set) {
    if (ascii < 0x20 || ascii > 0x7E) return false;
    if (set == CharacterSet::AE) return true;
    return ascii == ' ' || (ascii >= 'A' && ascii <= 'Z') || (ascii >= '0' && ascii <= '9') || ascii == '$' ||
           ascii == '#' || ascii == '@';
}

// ASCII of each EBCDIC byte, 0 where none.
std::array<uint8_t, 256> asciiOfEbcdic() {
    std::array<uint8_t, 256> table{};
    for (uint8_t ascii = 0x20; ascii <= 0x7E; ++ascii) table[EBCDIC_OF_PRINTABLE[ascii - 0x20]] = ascii;
    return table;
}

}  // namespace

bool asciiToEbcdic(uint8_t* bytes, size_t count, CharacterSet set) {
    for (size_t i = 0; i < count; ++i)
        if (!inSet(bytes[i], set)) return false;
    for (size_t i = 0; i < count; ++i) bytes[i] = EBCDIC_OF_PRINTABLE[bytes[i] - 0x20];
    return true;
}

bool ebcdicToAscii(uint8_t* bytes, size_t count, CharacterSet set) {
    static const std::array<uint8_t, 256> table = asciiOfEbcdic();
    for (size_t i = 0; i < count; ++i)
        if (table[bytes[i]] == 0 || !inSet(table[bytes[i]], set)) return false;
    for (size_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
    return true;
}

}  // namespace qv::appc
