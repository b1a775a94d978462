// The table of bitmap files compiled into libqvpics.so; the generator writes the table,
// the library's look-up reads it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qvpics {

struct StoredBitmap {
    uint32_t id;
    const uint8_t* bytes;  // a whole OS/2 bitmap file
    uint32_t size;
};

extern const StoredBitmap STORED_BITMAPS[];
extern const size_t STORED_BITMAP_COUNT;

}  // namespace qvpics
