// The conversion of names between ASCII and EBCDIC (code page 037) that the CONVERT
// verb performs, for its two character sets: AE, every printable ASCII character, and
// A, the characters of LU and mode names (A-Z, 0-9, $, # and @) and the blank.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv::appc {

enum class CharacterSet : uint8_t { AE = 0, A = 1 };

// Converts `count` bytes in place; false, leaving them unchanged, when one of them is
// not a character of the set.
bool asciiToEbcdic(uint8_t* bytes, size_t count, CharacterSet set);
bool ebcdicToAscii(uint8_t* bytes, size_t count, CharacterSet set);

}  // namespace qv::appc
