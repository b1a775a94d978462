// Event texts as REXX literals and edit box lines; see event_statement.h.
#include "rexx/event_statement.h"

#include <cstdint>

namespace qv::rexx {

std::string eventLiteral(std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        static const char DIGITS[] = "0123456789ABCDEF";
        std::string literal = "'";
        for (const char c : text) {
            // Each byte becomes two uppercase hexadecimal digits, high half first: "A\r" becomes
            // '410D'x.
            literal += DIGITS[uint8_t(c) >> 4];
            literal += DIGITS[uint8_t(c) & 0x0F];
        }
        return literal + "'x";
    }
    // Double quotes are chosen whenever an apostrophe is present: it's gives "it's" unchanged, and
    // in a text with both kinds each double quote is doubled.
    const char quote = text.find('\'') == std::string_view::npos ? '\'' : '"';
    std::string literal(1, quote);
    for (char c : text) {
        literal += c;
        if (c == quote) literal += quote;
    }
    literal += quote;
    return literal;
}

std::vector<std::string> editBoxLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Empty text gives no lines; "a\r\nb" gives a and b, "a\r\n" gives only a, and "\r\n\r\n"
    // gives two empty lines.
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace qv::rexx
