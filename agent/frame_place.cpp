// Field-by-field encoding of the frame position record.
#include "frame_place.h"

#include "shared/byte_order.h"

namespace qv {

namespace {

namespace place_offset {
constexpr size_t height = 4;
constexpr size_t width = 8;
constexpr size_t y = 12;
constexpr size_t x = 16;
}  // namespace place_offset

}  // namespace

// Negative values survive the round trip: uint32_t(-5) stores 0xFFFFFFFB, and decodeFramePlace
// turns it back into -5 through int32_t.
std::array<uint8_t, FRAME_PLACE_SIZE> encodeFramePlace(const FramePlace& place) {
    // Zero-initialised, so the flags word at offset 0 and the words from offset 20 on are written
    // as zero.
    std::array<uint8_t, FRAME_PLACE_SIZE> record{};
    putU32Le(&record[place_offset::height], uint32_t(place.height));
    putU32Le(&record[place_offset::width], uint32_t(place.width));
    putU32Le(&record[place_offset::y], uint32_t(place.y));
    putU32Le(&record[place_offset::x], uint32_t(place.x));
    return record;
}

std::optional<FramePlace> decodeFramePlace(std::span<const uint8_t> record) {
    // The size check comes first, so the fixed offsets, which reach byte 19, never read past the
    // span.
    if (record.size() != FRAME_PLACE_SIZE) return std::nullopt;
    FramePlace place;
    place.height = int32_t(getU32Le(&record[place_offset::height]));
    place.width = int32_t(getU32Le(&record[place_offset::width]));
    place.y = int32_t(getU32Le(&record[place_offset::y]));
    place.x = int32_t(getU32Le(&record[place_offset::x]));
    // A width or height word of 0x80000000 or more reads back as negative and is refused like
    // zero.
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    return place;
}

}  // namespace qv
