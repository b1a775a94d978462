// Reading decimal numbers from client texts the way the wire protocol defines them:
// leading white space and a sign allowed, reading stops at the first non-digit.
#pragma once
#include <cstdint>
#include <string_view>

namespace qv {

// The signed decimal value at the start of `text`; 0 when there is none. Values beyond
// ±2^31 are held at that bound rather than overflowing.
int32_t readDecimal(std::string_view text);

// The value stored as a 16-bit field (modulo 65536).
inline uint16_t readDecimal16(std::string_view text) { return uint16_t(uint32_t(readDecimal(text))); }

}  // namespace qv
