// The OS/2 bitmap file layout shared by the picture generator (which writes it) and the
// picture loader (which reads it): a 14-byte file header, then either the 12-byte
// BITMAPINFOHEADER (OS/2 1.x) or the BITMAPINFOHEADER2 of up to 64 bytes (OS/2 2.x),
// the palette, and the pixel rows bottom-up, each padded to 4 bytes. Little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qvpics {

enum class BitmapHeaderForm {
    Os2v1,  // 12-byte header, 16-bit sizes, palette of 3-byte entries (blue, green, red)
    Os2v2,  // BITMAPINFOHEADER2, 32-bit sizes, palette of 4-byte entries (blue, green, red, 0)
};

inline constexpr uint16_t BITMAP_FILE_TYPE = 0x4D42;  // "BM"
inline constexpr size_t BITMAP_FILE_HEADER_SIZE = 14;
inline constexpr uint32_t INFO_HEADER_V1_SIZE = 12;
inline constexpr uint32_t INFO_HEADER_V2_SIZE = 64;
// The shortest BITMAPINFOHEADER2 (through the bit count); fields left off read as 0.
inline constexpr uint32_t INFO_HEADER_V2_MIN_SIZE = 16;
inline constexpr uint32_t COMPRESSION_NONE = 0;
inline constexpr size_t PALETTE_ENTRY_V1_SIZE = 3;
inline constexpr size_t PALETTE_ENTRY_V2_SIZE = 4;

// Byte offsets in the file header.
namespace file_offset {
inline constexpr size_t type = 0;
inline constexpr size_t fileSize = 2;
inline constexpr size_t xHotspot = 6;
inline constexpr size_t yHotspot = 8;
inline constexpr size_t bitsOffset = 10;
}  // namespace file_offset

// Byte offsets in the 12-byte info header, from its start.
namespace info_v1_offset {
inline constexpr size_t headerSize = 0;
inline constexpr size_t width = 4;
inline constexpr size_t height = 6;
inline constexpr size_t planes = 8;
inline constexpr size_t bitCount = 10;
}  // namespace info_v1_offset

// Byte offsets in BITMAPINFOHEADER2, from its start.
namespace info_v2_offset {
inline constexpr size_t headerSize = 0;
inline constexpr size_t width = 4;
inline constexpr size_t height = 8;
inline constexpr size_t planes = 12;
inline constexpr size_t bitCount = 14;
inline constexpr size_t compression = 16;
inline constexpr size_t imageSize = 20;
inline constexpr size_t xResolution = 24;
inline constexpr size_t yResolution = 28;
inline constexpr size_t coloursUsed = 32;
inline constexpr size_t coloursImportant = 36;
inline constexpr size_t units = 40;
inline constexpr size_t reserved = 42;
inline constexpr size_t recording = 44;
inline constexpr size_t rendering = 46;
inline constexpr size_t size1 = 48;
inline constexpr size_t size2 = 52;
inline constexpr size_t colourEncoding = 56;
inline constexpr size_t identifier = 60;
}  // namespace info_v2_offset

// Bytes in one stored row: `bitsPerPixel` per pixel, padded to a multiple of 4.
inline constexpr uint64_t bitmapRowSize(uint64_t width, uint32_t bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

}  // namespace qvpics
