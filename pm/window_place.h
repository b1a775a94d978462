// WindowPlace: the 36-byte record in which a program keeps its main window's place in
// the user profile: nine little-endian 32-bit words (flags, height, width, y, x, the
// window behind, the window itself, two reserved), y counted from the screen's bottom
// edge up to the window's bottom edge. Only x, y, width and height are read back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qv {

inline constexpr size_t WINDOW_PLACE_SIZE = 36;

struct WindowPlace {
    int32_t x = 0;
    int32_t y = 0;  // from the screen's bottom edge up to the window's bottom edge
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const WindowPlace&) const = default;
};

std::array<uint8_t, WINDOW_PLACE_SIZE> encodeWindowPlace(const WindowPlace& place);
// Empty unless the record has exactly 36 bytes and a positive width and height.
std::optional<WindowPlace> decodeWindowPlace(std::span<const uint8_t> record);

}  // namespace qv
