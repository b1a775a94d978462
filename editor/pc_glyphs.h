// The glyphs of the PC code page (437) that the display tables produce: the painter asks
// here which Unicode character shows a display byte (0xB0 a shaded block, 0xC2 and 0xC5
// the ruler ticks), and the keyboard which byte a typed character is. No Qt.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The character that shows PC code page byte `byte`.
char32_t pcGlyph(uint8_t byte);

// The PC code page byte of a typed character, or -1 when the code page has none.
int pcByteOf(char32_t character);

// The characters that show the bytes, one each.
std::u32string pcGlyphs(std::string_view bytes);
// The bytes of typed characters; none when one of them has no byte in the code page.
std::optional<std::string> pcBytesOf(std::u32string_view characters);

}  // namespace qv
