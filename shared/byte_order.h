// Byte-order helpers: read and write 16- and 32-bit values at a byte position in a
// chosen order. Every record that crosses programs is written field by field with these.
#pragma once
#include <cstdint>

namespace qv {

inline void putU16Le(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}
inline void putU16Be(uint8_t* at, uint16_t v) {
    at[0] = uint8_t(v >> 8);
    at[1] = uint8_t(v);
}
inline void putU32Le(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}
inline void putU32Be(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}
inline uint16_t getU16Le(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
inline uint16_t getU16Be(const uint8_t* at) { return uint16_t((at[0] << 8) | at[1]); }
inline uint32_t getU32Le(const uint8_t* at) {
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}
inline uint32_t getU32Be(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// Swaps a 16- or 32-bit value between the workstation's order (little-endian) and
// network order; used where a value is kept already swapped, as the block's port.
inline uint16_t swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
inline uint32_t swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace qv
