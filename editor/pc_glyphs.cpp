// Code page 437 to Unicode and back; see pc_glyphs.h.
#include "editor/pc_glyphs.h"

namespace qv {

namespace {

// Bytes 0x80 to 0xFF of code page 437.
constexpr char32_t UPPER_HALF[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

}  // namespace

// Bytes below 0x80 map to the same code points, controls included; the rest come from the table,
// so 0x80 gives Ç.
char32_t pcCharacter(uint8_t byte) { return byte >= 0x80 ? UPPER_HALF[byte - 0x80] : char32_t(byte); }

char32_t pcGlyph(uint8_t byte) {
    if (byte < 0x20 || byte == 0x7F) return UPPER_HALF[0xB0 - 0x80];  // control bytes show as the substitute
    return pcCharacter(byte);
}

// Characters below 0x80 give themselves; others are searched among the 128 table entries, the
// first match winning, so Ç gives 0x80 and a character outside the table gives -1.
int pcByteOf(char32_t character) {
    if (character < 0x80) return int(character);
    for (int i = 0; i < 128; ++i)
        if (UPPER_HALF[i] == character) return 0x80 + i;
    return -1;
}

std::u32string pcGlyphs(std::string_view bytes) {
    std::u32string glyphs;
    glyphs.reserve(bytes.size());
    // There is one glyph per byte, in order, so glyph i shows byte i; each char is taken as an
    // unsigned byte whatever the signedness of char.
    for (const char byte : bytes) glyphs += pcGlyph(uint8_t(byte));
    return glyphs;
}

}  // namespace qv
