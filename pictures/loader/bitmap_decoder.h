// Decoder of OS/2 bitmap files (12-byte 1.x header and the BITMAPINFOHEADER2 of 16 to
// 64 bytes; 1, 4, 8 and 24 bits per pixel, uncompressed) into a plain RGBA image.
// Every size and offset is checked against the bytes given: a short or inconsistent
// file is rejected with a reason, never read beyond its end.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "pictures/os2_bitmap_format.h"

namespace qvpics {

// Largest picture accepted: a side of 16384 pixels and 16 M pixels in all.
inline constexpr uint32_t MAX_PICTURE_SIDE = 16384;
inline constexpr uint64_t MAX_PICTURE_PIXELS = uint64_t(1) << 24;

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerPixel = 0;  // depth of the stored bitmap
    BitmapHeaderForm headerForm = BitmapHeaderForm::Os2v1;
    std::vector<uint8_t> rgba;  // top row first, 4 bytes a pixel: red, green, blue, alpha (255)

    bool empty() const { return rgba.empty(); }
};

enum class BitmapError {
    None,
    Truncated,          // the file ends before its headers, palette or rows do
    NotABitmap,         // no "BM" at the start
    UnknownHeaderSize,  // the info header is neither 12 nor 16 to 64 bytes long
    BadPlanes,          // planes is not 1
    UnsupportedDepth,   // bits per pixel other than 1, 4, 8, 24
    Compressed,         // any compression
    EmptySize,          // width or height is 0
    TooLarge,           // beyond MAX_PICTURE_SIDE or MAX_PICTURE_PIXELS
    BadPalette,         // more colours declared than the depth can index
    BadBitsOffset,      // the rows would start inside the headers or palette
    IndexOutsidePalette,
};

// A short English description of the error, for diagnostics.
const char* bitmapErrorText(BitmapError error);

struct DecodedBitmap {
    BitmapError error = BitmapError::None;
    RgbaImage image;  // empty unless error is None

    bool ok() const { return error == BitmapError::None; }
};

DecodedBitmap decodeOs2Bitmap(std::span<const uint8_t> file);

}  // namespace qvpics
