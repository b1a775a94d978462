// Code pages: the only place where the editor translates bytes. Line text stays in the
// file's own code page; the painter, the clipboard and Find call these tables to show
// bytes (display tables), to store typed or pasted characters (the ASCII-to-EBCDIC input
// table) and to compare without case (case folding).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// The translation setting of the process.
enum class Translation : uint8_t { Ascii = 1, Ebcdic = 2 };

// Shown for every byte that has no mapping (a shaded block in code page 437).
inline constexpr uint8_t SUBSTITUTE_BYTE = 0xB0;

// The PC code page byte that shows `stored` under the translation.
uint8_t displayByte(Translation translation, uint8_t stored);
// The display form of `count` stored bytes.
std::string toDisplay(Translation translation, const uint8_t* bytes, size_t count);
// The EBCDIC byte for an ASCII (PC code page) character.
uint8_t toEbcdic(uint8_t ascii);
// The byte stored for a typed or pasted character: itself under ASCII, its
// input-table byte under EBCDIC.
uint8_t inputByte(Translation translation, uint8_t typed);
// Folds small letters to capitals in place (a-z under ASCII, the EBCDIC small letters
// 0x81-0x89, 0x91-0x99, 0xA2-0xA9 under EBCDIC).
void foldCase(Translation translation, uint8_t* bytes, size_t count);

}  // namespace qv
