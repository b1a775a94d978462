// The glyphs of the PC code page (437) behind the built-in display tables: which Unicode
// character a PC code page byte is (0xB0 a shaded block, 0xC2 and 0xC5 the ruler ticks),
// which one shows it, and which byte a character is. The code pages compose the ASCII
// and standard EBCDIC pages from these; the window shows its own PC code page texts
// (ruler, prefix area) with them. No Qt.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The character of PC code page byte `byte`; the control bytes are the controls.
char32_t pcCharacter(uint8_t byte);
// The character that shows PC code page byte `byte`: the shaded block for a control byte.
char32_t pcGlyph(uint8_t byte);

// The PC code page byte of a typed character, or -1 when the code page has none.
int pcByteOf(char32_t character);

// The characters that show the bytes, one each.
std::u32string pcGlyphs(std::string_view bytes);

}  // namespace qv
