// Text rules shared by the window functions: decimal numbers held as text, resource
// numbers, upper-casing of keywords and the blank-separated word lists of SUBS.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::rexx {

// Leading blanks skipped, an optional sign, then decimal digits up to the first other
// character; no digits give 0. Values beyond the range of long saturate.
long decimalValue(std::string_view text);

// A resource number or count: the decimal value taken modulo 65536.
uint16_t resourceNumber(std::string_view text);

std::string upperCase(std::string_view text);

// The non-empty words of a text whose words are separated by blanks.
std::vector<std::string> blankSeparatedWords(std::string_view text);

// The text before its first NUL byte: the string a C caller would see.
std::string_view beforeNul(std::string_view text);

}  // namespace qv::rexx
