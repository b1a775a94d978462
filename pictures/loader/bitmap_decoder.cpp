// OS/2 bitmap decoding: headers read field by field and checked, palette looked up,
// rows turned top-down into RGBA.
#include "pictures/loader/bitmap_decoder.h"

#include "shared/byte_order.h"

namespace qvpics {
namespace {

// Header fields from either form. For 1.x headers, which lack them, compression and coloursUsed
// stay 0.
struct BitmapLayout {
    BitmapHeaderForm form = BitmapHeaderForm::Os2v1;
    uint32_t headerSize = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t bitsOffset = 0;
};

// Reads a field of BITMAPINFOHEADER2 that the (possibly shortened) header holds, else 0.
uint32_t optionalU32(std::span<const uint8_t> info, size_t offset) {
    return offset + 4 <= info.size() ? qv::getU32Le(info.data() + offset) : 0;
}

BitmapError readLayout(std::span<const uint8_t> file, BitmapLayout& layout) {
    // Needs the file header plus the four-byte size field of the info header, which decides the
    // header form.
    if (file.size() < BITMAP_FILE_HEADER_SIZE + 4) return BitmapError::Truncated;
    if (qv::getU16Le(file.data() + file_offset::type) != BITMAP_FILE_TYPE) return BitmapError::NotABitmap;
    // The file header's size field is not relied on: writers differ on what it holds,
    // and the rows are checked against the bytes actually given.
    layout.bitsOffset = qv::getU32Le(file.data() + file_offset::bitsOffset);
    layout.headerSize = qv::getU32Le(file.data() + BITMAP_FILE_HEADER_SIZE);
    bool v1 = layout.headerSize == INFO_HEADER_V1_SIZE;
    // A 2.x header may be cut short anywhere from its minimum size up to its full size. A 1.x
    // header has one exact size.
    bool v2 = layout.headerSize >= INFO_HEADER_V2_MIN_SIZE && layout.headerSize <= INFO_HEADER_V2_SIZE;
    if (!v1 && !v2) return BitmapError::UnknownHeaderSize;
    // The first check makes file.size() larger than the file header, so this subtraction cannot
    // wrap.
    if (file.size() - BITMAP_FILE_HEADER_SIZE < layout.headerSize) return BitmapError::Truncated;
    std::span<const uint8_t> info = file.subspan(BITMAP_FILE_HEADER_SIZE, layout.headerSize);
    if (v1) {
        layout.form = BitmapHeaderForm::Os2v1;
        // 1.x headers store the sides in 16 bits, 2.x headers in 32 bits.
        layout.width = qv::getU16Le(info.data() + info_v1_offset::width);
        layout.height = qv::getU16Le(info.data() + info_v1_offset::height);
        layout.planes = qv::getU16Le(info.data() + info_v1_offset::planes);
        layout.bitsPerPixel = qv::getU16Le(info.data() + info_v1_offset::bitCount);
        return BitmapError::None;
    }
    layout.form = BitmapHeaderForm::Os2v2;
    layout.width = qv::getU32Le(info.data() + info_v2_offset::width);
    layout.height = qv::getU32Le(info.data() + info_v2_offset::height);
    layout.planes = qv::getU16Le(info.data() + info_v2_offset::planes);
    layout.bitsPerPixel = qv::getU16Le(info.data() + info_v2_offset::bitCount);
    // Read only when the shortened header reaches these fields, otherwise 0.
    layout.compression = optionalU32(info, info_v2_offset::compression);
    layout.coloursUsed = optionalU32(info, info_v2_offset::coloursUsed);
    return BitmapError::None;
}

BitmapError checkLayout(const BitmapLayout& layout) {
    if (layout.planes != 1) return BitmapError::BadPlanes;
    uint16_t depth = layout.bitsPerPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return BitmapError::UnsupportedDepth;
    if (layout.compression != COMPRESSION_NONE) return BitmapError::Compressed;
    if (layout.width == 0 || layout.height == 0) return BitmapError::EmptySize;
    // The pixel count is multiplied in 64 bits, so two large sides cannot wrap before the limit is
    // compared.
    if (layout.width > MAX_PICTURE_SIDE || layout.height > MAX_PICTURE_SIDE ||
        uint64_t(layout.width) * layout.height > MAX_PICTURE_PIXELS)
        return BitmapError::TooLarge;
    return BitmapError::None;
}

// Colours in the palette: every index the depth allows, or fewer when a 2.x header
// says so. A 24-bit picture has none to read.
BitmapError paletteCount(const BitmapLayout& layout, uint32_t& count) {
    if (layout.bitsPerPixel > 8) {
        count = 0;
        return BitmapError::None;
    }
    uint32_t full = uint32_t(1) << layout.bitsPerPixel;
    // full is 2 to the power of the depth, so 16 for 4 bits. A 2.x coloursUsed of 0 means the full
    // palette, and 1.x headers always take the full count. A count above full, such as 20 at 4
    // bits, is rejected.
    count = layout.form == BitmapHeaderForm::Os2v2 && layout.coloursUsed != 0 ? layout.coloursUsed : full;
    return count <= full ? BitmapError::None : BitmapError::BadPalette;
}

uint32_t pixelIndex(const uint8_t* row, uint32_t x, uint16_t bitsPerPixel) {
    if (bitsPerPixel == 8) return row[x];
    uint32_t perByte = 8u / bitsPerPixel;
    // In packed depths the leftmost pixel sits in the high bits. For 4 bits and x=3: two pixels
    // per byte, byte 1, shift 8-4*2=0, so the low nibble. For 1 bit and x=0 the shift is 7.
    uint32_t shift = 8u - bitsPerPixel * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1u << bitsPerPixel) - 1);
}

}  // namespace

const char* bitmapErrorText(BitmapError error) {
    switch (error) {
    case BitmapError::None: return "no error";
    case BitmapError::Truncated: return "the bitmap file is truncated";
    case BitmapError::NotABitmap: return "not a bitmap file";
    case BitmapError::UnknownHeaderSize: return "unknown bitmap header size";
    case BitmapError::BadPlanes: return "the bitmap does not have exactly one plane";
    case BitmapError::UnsupportedDepth: return "unsupported number of bits per pixel";
    case BitmapError::Compressed: return "compressed bitmaps are not supported";
    case BitmapError::EmptySize: return "the bitmap has no pixels";
    case BitmapError::TooLarge: return "the bitmap is too large";
    case BitmapError::BadPalette: return "the palette is larger than the depth allows";
    case BitmapError::BadBitsOffset: return "the pixel rows overlap the headers";
    case BitmapError::IndexOutsidePalette: return "a pixel refers to a colour outside the palette";
    }
    // Reached only for values outside the enumeration.
    return "unknown bitmap error";
}

DecodedBitmap decodeOs2Bitmap(std::span<const uint8_t> file) {
    BitmapLayout layout;
    // Reading, limit checks and palette count run in this order. The first error found is returned
    // with an empty image.
    if (BitmapError error = readLayout(file, layout); error != BitmapError::None) return {error, {}};
    if (BitmapError error = checkLayout(layout); error != BitmapError::None) return {error, {}};
    uint32_t colours = 0;
    if (BitmapError error = paletteCount(layout, colours); error != BitmapError::None) return {error, {}};

    bool v1 = layout.form == BitmapHeaderForm::Os2v1;
    // 1.x and 2.x palettes use different entry sizes. The entry size also sets the stride for
    // index lookups below.
    uint64_t entrySize = v1 ? PALETTE_ENTRY_V1_SIZE : PALETTE_ENTRY_V2_SIZE;
    // The palette follows the info header directly. The sums use 64 bits, so a huge header size or
    // colour count cannot wrap.
    uint64_t paletteStart = BITMAP_FILE_HEADER_SIZE + uint64_t(layout.headerSize);
    uint64_t paletteEnd = paletteStart + uint64_t(colours) * entrySize;
    if (paletteEnd > file.size()) return {BitmapError::Truncated, {}};
    // The rows may start after a gap, but never inside the headers or the palette.
    if (layout.bitsOffset < paletteEnd) return {BitmapError::BadBitsOffset, {}};
    uint64_t rowSize = bitmapRowSize(layout.width, layout.bitsPerPixel);
    // The offset is checked first so the subtraction after || cannot wrap. Rows lie rowSize bytes
    // apart, padding included.
    if (layout.bitsOffset > file.size() || rowSize * layout.height > file.size() - layout.bitsOffset)
        return {BitmapError::Truncated, {}};

    RgbaImage image;
    image.width = layout.width;
    image.height = layout.height;
    image.bitsPerPixel = layout.bitsPerPixel;
    image.headerForm = layout.form;
    image.rgba.resize(size_t(layout.width) * layout.height * 4);
    const uint8_t* palette = file.data() + paletteStart;
    for (uint32_t y = 0; y < layout.height; ++y) {
        // Rows are stored bottom up: with height 3, output row 0 reads stored row 2.
        const uint8_t* row = file.data() + layout.bitsOffset + rowSize * (layout.height - 1 - y);
        uint8_t* out = image.rgba.data() + size_t(y) * layout.width * 4;
        for (uint32_t x = 0; x < layout.width; ++x, out += 4) {
            const uint8_t* blueGreenRed = nullptr;
            if (layout.bitsPerPixel == 24) {
                blueGreenRed = row + size_t(x) * 3;
            } else {
                uint32_t index = pixelIndex(row, x, layout.bitsPerPixel);
                // One bad index abandons the whole picture, and the partly filled image is
                // dropped.
                if (index >= colours) return {BitmapError::IndexOutsidePalette, {}};
                blueGreenRed = palette + index * entrySize;
            }
            // Palette entries and 24-bit pixels are read as blue, green, red. They are swapped
            // into RGBA with full opacity.
            out[0] = blueGreenRed[2];
            out[1] = blueGreenRed[1];
            out[2] = blueGreenRed[0];
            out[3] = 255;
        }
    }
    return {BitmapError::None, std::move(image)};
}

}  // namespace qvpics
