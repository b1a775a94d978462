// Writes an indexed picture as an OS/2 bitmap file (1.x or 2.x header form).
#pragma once
#include <cstdint>
#include <vector>

#include "pictures/os2_bitmap_format.h"
#include "quantize.h"

namespace qvpics {

// The whole file, "BM" header first. `bitsPerPixel` is 1, 4 or 8 and the picture's
// palette has exactly 2^bitsPerPixel entries.
std::vector<uint8_t> encodeOs2Bitmap(const IndexedPicture& picture, uint16_t bitsPerPixel, BitmapHeaderForm form);

}  // namespace qvpics
