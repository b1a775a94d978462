// Texts as the editor's tests type, paste or search for them: written as Latin-1 bytes
// ("\xE4" is ä), read as the characters they are.
#pragma once
#include <string>
#include <string_view>

namespace qvtest {

inline std::u32string latin1(std::string_view text) {
    std::u32string characters;
    for (const unsigned char c : text) characters += char32_t(c);
    return characters;
}

}  // namespace qvtest
