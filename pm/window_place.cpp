// Field-by-field encoding of the window place record.
#include "pm/window_place.h"

#include "shared/byte_order.h"

namespace qv {
namespace {

// Byte positions of the words that are read back.
constexpr size_t HEIGHT_AT = 4;
// Word 0 (the flags) and words 5 to 8 are never written and stay zero.
constexpr size_t WIDTH_AT = 8;
constexpr size_t Y_AT = 12;
constexpr size_t X_AT = 16;

}  // namespace

std::array<uint8_t, WINDOW_PLACE_SIZE> encodeWindowPlace(const WindowPlace& place) {
    // Zero-filled, so the words that are not written are 0.
    std::array<uint8_t, WINDOW_PLACE_SIZE> record{};
    // Negative values wrap on the cast and come back through the int32_t cast in
    // decodeWindowPlace, e.g. x −8 gives 0xFFFFFFF8, which decodes to −8.
    putU32Le(&record[HEIGHT_AT], uint32_t(place.height));
    putU32Le(&record[WIDTH_AT], uint32_t(place.width));
    putU32Le(&record[Y_AT], uint32_t(place.y));
    putU32Le(&record[X_AT], uint32_t(place.x));
    return record;
}

std::optional<WindowPlace> decodeWindowPlace(std::span<const uint8_t> record) {
    if (record.size() != WINDOW_PLACE_SIZE) return std::nullopt;
    WindowPlace place;
    place.height = int32_t(getU32Le(&record[HEIGHT_AT]));
    place.width = int32_t(getU32Le(&record[WIDTH_AT]));
    place.y = int32_t(getU32Le(&record[Y_AT]));
    place.x = int32_t(getU32Le(&record[X_AT]));
    // Only width and height must be positive; x and y may be negative.
    if (place.width <= 0 || place.height <= 0) return std::nullopt;
    return place;
}

}  // namespace qv
