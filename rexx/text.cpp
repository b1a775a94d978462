// Text rules shared by the window functions; see text.h.
#include "rexx/text.h"

#include <climits>

namespace qv::rexx {

// Leading blanks are skipped, then an optional sign and digits up to the first other character.
// For example, "  -12ab" gives -12, and "x" gives 0.
long decimalValue(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    unsigned long magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned digit = unsigned(text[at] - '0');
        // The check runs before the multiply, so the magnitude never wraps. On overflow it is
        // pinned to ULONG_MAX and the remaining digits are ignored.
        if (magnitude > (ULONG_MAX - digit) / 10) {
            magnitude = ULONG_MAX;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // Saturation: a magnitude beyond LONG_MAX gives LONG_MIN when negative and LONG_MAX otherwise.
    if (negative) return magnitude > (unsigned long)LONG_MAX ? LONG_MIN : -long(magnitude);
    return magnitude > (unsigned long)LONG_MAX ? LONG_MAX : long(magnitude);
}

uint16_t resourceNumber(std::string_view text) {
    // Only the low 16 bits are kept, so negative values wrap. For example, "-1" gives 65535 and
    // "65537" gives 1.
    return uint16_t(static_cast<unsigned long>(decimalValue(text)) & 0xFFFFu);
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        // Only ASCII a to z change; other bytes are kept as they are.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return upper;
}

std::vector<std::string> blankSeparatedWords(std::string_view text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        const size_t start = at;
        while (at < text.size() && text[at] != ' ') ++at;
        // Only the blank character separates words. Runs of blanks yield no empty words, and tabs
        // stay inside a word.
        if (at > start) words.emplace_back(text.substr(start, at - start));
    }
    return words;
}

std::string_view beforeNul(std::string_view text) {
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

}  // namespace qv::rexx
