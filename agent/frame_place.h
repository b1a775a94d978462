// The frame position record stored in the user profile under "QVAGENT_SizeLocation":
// 36 bytes, nine little-endian 32-bit words: flags, height, width, y, x, the window
// behind, the window itself and two reserved words. y counts from the bottom of the
// screen to the bottom of the frame. Only height, width, y and x are read back.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace qv {

inline constexpr size_t FRAME_PLACE_SIZE = 36;

struct FramePlace {
    int32_t x = 0;
    int32_t y = 0;  // from the screen's bottom edge up to the frame's bottom edge
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const FramePlace&) const = default;
};

std::array<uint8_t, FRAME_PLACE_SIZE> encodeFramePlace(const FramePlace& place);
// Empty unless the record has exactly 36 bytes and a positive width and height.
std::optional<FramePlace> decodeFramePlace(std::span<const uint8_t> record);

}  // namespace qv
