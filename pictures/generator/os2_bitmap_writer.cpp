// OS/2 bitmap file writer: header fields one by one, palette, then rows bottom-up.
#include "os2_bitmap_writer.h"

#include "shared/byte_order.h"

namespace qvpics {
namespace {

// The v1 header stores width and height in 16 bits, so the casts keep only their low 16 bits.
void writeInfoHeaderV1(uint8_t* at, const IndexedPicture& picture, uint16_t bitsPerPixel) {
    qv::putU32Le(at + info_v1_offset::headerSize, INFO_HEADER_V1_SIZE);
    qv::putU16Le(at + info_v1_offset::width, uint16_t(picture.width));
    qv::putU16Le(at + info_v1_offset::height, uint16_t(picture.height));
    qv::putU16Le(at + info_v1_offset::planes, 1);
    qv::putU16Le(at + info_v1_offset::bitCount, bitsPerPixel);
}

// Every v2 field is written, zeros included, at its own offset. The colours-used count is the
// palette's size.
void writeInfoHeaderV2(uint8_t* at, const IndexedPicture& picture, uint16_t bitsPerPixel, uint32_t imageSize) {
    qv::putU32Le(at + info_v2_offset::headerSize, INFO_HEADER_V2_SIZE);
    qv::putU32Le(at + info_v2_offset::width, uint32_t(picture.width));
    qv::putU32Le(at + info_v2_offset::height, uint32_t(picture.height));
    qv::putU16Le(at + info_v2_offset::planes, 1);
    qv::putU16Le(at + info_v2_offset::bitCount, bitsPerPixel);
    qv::putU32Le(at + info_v2_offset::compression, COMPRESSION_NONE);
    qv::putU32Le(at + info_v2_offset::imageSize, imageSize);
    qv::putU32Le(at + info_v2_offset::xResolution, 0);
    qv::putU32Le(at + info_v2_offset::yResolution, 0);
    qv::putU32Le(at + info_v2_offset::coloursUsed, uint32_t(picture.palette.size()));
    qv::putU32Le(at + info_v2_offset::coloursImportant, 0);
    qv::putU16Le(at + info_v2_offset::units, 0);      // metric
    qv::putU16Le(at + info_v2_offset::reserved, 0);
    qv::putU16Le(at + info_v2_offset::recording, 0);  // rows bottom-up
    qv::putU16Le(at + info_v2_offset::rendering, 0);  // not halftoned
    qv::putU32Le(at + info_v2_offset::size1, 0);
    qv::putU32Le(at + info_v2_offset::size2, 0);
    qv::putU32Le(at + info_v2_offset::colourEncoding, 0);  // RGB
    qv::putU32Le(at + info_v2_offset::identifier, 0);
}

}  // namespace

std::vector<uint8_t> encodeOs2Bitmap(const IndexedPicture& picture, uint16_t bitsPerPixel, BitmapHeaderForm form) {
    bool v1 = form == BitmapHeaderForm::Os2v1;
    // Header and palette entry sizes both follow the chosen form, and together they fix where the
    // palette and the pixel bits start.
    size_t infoSize = v1 ? INFO_HEADER_V1_SIZE : INFO_HEADER_V2_SIZE;
    size_t entrySize = v1 ? PALETTE_ENTRY_V1_SIZE : PALETTE_ENTRY_V2_SIZE;
    size_t paletteOffset = BITMAP_FILE_HEADER_SIZE + infoSize;
    size_t bitsOffset = paletteOffset + picture.palette.size() * entrySize;
    size_t rowSize = size_t(bitmapRowSize(uint64_t(picture.width), bitsPerPixel));
    size_t imageSize = rowSize * size_t(picture.height);
    // The buffer starts zeroed, so row padding, unused palette entry bytes and pixel bits not ORed
    // in below stay zero.
    std::vector<uint8_t> file(bitsOffset + imageSize, 0);

    qv::putU16Le(&file[file_offset::type], BITMAP_FILE_TYPE);
    qv::putU32Le(&file[file_offset::fileSize], uint32_t(file.size()));
    qv::putU16Le(&file[file_offset::xHotspot], 0);
    qv::putU16Le(&file[file_offset::yHotspot], 0);
    qv::putU32Le(&file[file_offset::bitsOffset], uint32_t(bitsOffset));
    if (v1)
        writeInfoHeaderV1(&file[BITMAP_FILE_HEADER_SIZE], picture, bitsPerPixel);
    else
        writeInfoHeaderV2(&file[BITMAP_FILE_HEADER_SIZE], picture, bitsPerPixel, uint32_t(imageSize));

    // Each entry holds blue, green and red in that order; any further bytes of an entry keep their
    // zero.
    for (size_t i = 0; i < picture.palette.size(); ++i) {
        uint8_t* entry = &file[paletteOffset + i * entrySize];
        entry[0] = picture.palette[i].blue;
        entry[1] = picture.palette[i].green;
        entry[2] = picture.palette[i].red;
    }

    // bitsPerPixel must be between 1 and 8. Zero divides by zero here, and above 8 pixelsPerByte
    // becomes 0 and the modulo below divides by zero.
    int pixelsPerByte = 8 / bitsPerPixel;
    for (int y = 0; y < picture.height; ++y) {
        // The file stores rows bottom-up, so picture row y goes to file row height - 1 - y. With
        // height 10, row 0 lands in stored row 9.
        uint8_t* row = &file[bitsOffset + size_t(picture.height - 1 - y) * rowSize];
        for (int x = 0; x < picture.width; ++x) {
            uint8_t index = picture.indices[size_t(y) * size_t(picture.width) + size_t(x)];
            // Pixels fill each byte from its high bits down. At 4 bits per pixel, x = 0 shifts by
            // 4 and x = 1 by 0, both into byte 0.
            int shift = 8 - bitsPerPixel * (x % pixelsPerByte + 1);
            // ORing into zeroed bytes relies on each index fitting in bitsPerPixel bits.
            row[x / pixelsPerByte] |= uint8_t(index << shift);
        }
    }
    return file;
}

}  // namespace qvpics
