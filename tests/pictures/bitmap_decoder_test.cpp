// The OS/2 bitmap decoder: both header forms and every depth decode to the right
// pixels; truncated, oversized and hostile files are rejected with their reason.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

#include "pictures/loader/bitmap_decoder.h"
#include "shared/byte_order.h"

namespace qvpics {
namespace {

// A small bitmap file built field by field: `indices` top row first (or, for 24 bits,
// blue-green-red triples), `palette` as 0xRRGGBB.
struct BitmapSpec {
    BitmapHeaderForm form = BitmapHeaderForm::Os2v1;
    uint32_t headerSize = INFO_HEADER_V1_SIZE;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerPixel = 4;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> pixels;  // palette indices, or 0xRRGGBB for 24 bits
    uint32_t coloursUsed = 0;
};

// Lays the file out in stored order: file header, info header, palette, then pixel rows. The
// buffer is sized exactly to its contents, so the truncation tests can cut bytes from the end. The
// pixel offset is set to point straight after the palette.
std::vector<uint8_t> buildBitmap(const BitmapSpec& spec) {
    bool v1 = spec.form == BitmapHeaderForm::Os2v1;
    size_t entrySize = v1 ? PALETTE_ENTRY_V1_SIZE : PALETTE_ENTRY_V2_SIZE;
    size_t paletteStart = BITMAP_FILE_HEADER_SIZE + spec.headerSize;
    size_t bitsOffset = paletteStart + spec.palette.size() * entrySize;
    size_t rowSize = size_t(bitmapRowSize(spec.width, spec.bitsPerPixel));
    // Zero fill matters in two ways: fields never written, such as compression, read as zero; and
    // packed rows are built with `|=`, which needs each byte to start empty.
    std::vector<uint8_t> file(bitsOffset + rowSize * spec.height, 0);
    qv::putU16Le(&file[file_offset::type], BITMAP_FILE_TYPE);
    qv::putU32Le(&file[file_offset::fileSize], uint32_t(file.size()));
    qv::putU32Le(&file[file_offset::bitsOffset], uint32_t(bitsOffset));
    uint8_t* info = &file[BITMAP_FILE_HEADER_SIZE];
    // The header-size field comes first in both forms. The layout written next follows
    // `spec.form`, not `headerSize`, so a 2.x header cut to 16 or 40 bytes still gets 32-bit width
    // and height.
    qv::putU32Le(info, spec.headerSize);
    if (v1) {
        qv::putU16Le(info + info_v1_offset::width, uint16_t(spec.width));
        qv::putU16Le(info + info_v1_offset::height, uint16_t(spec.height));
        qv::putU16Le(info + info_v1_offset::planes, 1);
        qv::putU16Le(info + info_v1_offset::bitCount, spec.bitsPerPixel);
    } else {
        qv::putU32Le(info + info_v2_offset::width, spec.width);
        qv::putU32Le(info + info_v2_offset::height, spec.height);
        qv::putU16Le(info + info_v2_offset::planes, 1);
        qv::putU16Le(info + info_v2_offset::bitCount, spec.bitsPerPixel);
        // A shortened header that ends before the colours-used field leaves it out. The palette
        // starts right after the header, so writing the field there would overwrite palette bytes.
        if (spec.headerSize >= info_v2_offset::coloursUsed + 4)
            qv::putU32Le(info + info_v2_offset::coloursUsed, spec.coloursUsed);
    }
    // Each 0xRRGGBB colour is stored low byte first, as blue, green, red. For example, 0xFF0000
    // becomes 00 00 FF. Any further bytes of a larger 2.x entry stay zero.
    for (size_t i = 0; i < spec.palette.size(); ++i) {
        uint8_t* entry = &file[paletteStart + i * entrySize];
        entry[0] = uint8_t(spec.palette[i]);
        entry[1] = uint8_t(spec.palette[i] >> 8);
        entry[2] = uint8_t(spec.palette[i] >> 16);
    }
    for (uint32_t y = 0; y < spec.height; ++y) {
        // Rows are stored bottom up, so spec row y goes to file row height-1-y. With height 3, the
        // top row (y=0) is written as the last row of the file.
        uint8_t* row = &file[bitsOffset + (spec.height - 1 - y) * rowSize];
        for (uint32_t x = 0; x < spec.width; ++x) {
            uint32_t value = spec.pixels[y * spec.width + x];
            if (spec.bitsPerPixel == 24) {
                // True colour is written blue, green, red: 0x112233 becomes bytes 33 22 11.
                row[x * 3] = uint8_t(value);
                row[x * 3 + 1] = uint8_t(value >> 8);
                row[x * 3 + 2] = uint8_t(value >> 16);
            } else {
                // Indices are packed from the high bits down. At 4 bits, perByte is 2, so x=0
                // shifts by 8-4*1=4 into the high nibble and x=1 shifts by 0. At 1 bit, x=0 lands
                // in bit 7. At 8 bits the shift is always 0.
                uint32_t perByte = 8u / spec.bitsPerPixel;
                row[x / perByte] |= uint8_t(value << (8u - spec.bitsPerPixel * (x % perByte + 1)));
            }
        }
    }
    return file;
}

// Every decoded pixel must be fully opaque. The RGB bytes are folded back into 0xRRGGBB so they
// compare directly with palette entries and true-colour values.
uint32_t pixelAt(const RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    EXPECT_EQ(p[3], 255);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// 5 x 3 pixels in four colours: odd width so that rows need padding.
BitmapSpec fourColourSpec(BitmapHeaderForm form, uint32_t headerSize, uint16_t bitsPerPixel) {
    // Only indices 0 to 3 are used, but the palette is padded with grey up to 2^depth entries (16
    // or 256). The bitmap then carries a full palette for its depth and no colours-used count.
    BitmapSpec spec{form, headerSize, 5, 3, bitsPerPixel, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {}, 0};
    spec.palette.resize(size_t(1) << bitsPerPixel, 0x808080);
    spec.pixels = {0, 1, 2, 3, 0, 1, 1, 2, 2, 3, 3, 2, 1, 0, 3};
    return spec;
}

// One decodable file and the name that labels it in test listings.
struct GoodCase {
    const char* name;
    BitmapSpec spec;
};

// Cases are named by their name in test listings.
void PrintTo(const GoodCase& goodCase, std::ostream* out) { *out << goodCase.name; }

class DecodesGoodBitmap : public testing::TestWithParam<GoodCase> {};

// Rebuilds the file from the spec, decodes it, and compares size, depth, header form and every
// pixel. The expected colour is the palette entry for paletted depths and the stored value itself
// at 24 bits.
TEST_P(DecodesGoodBitmap, PixelsSizeDepthAndFormMatch) {
    const BitmapSpec& spec = GetParam().spec;
    DecodedBitmap decoded = decodeOs2Bitmap(buildBitmap(spec));
    // Stops here on failure so the pixel loop never indexes an empty image; the message names the
    // decoder's error.
    ASSERT_TRUE(decoded.ok()) << bitmapErrorText(decoded.error);
    EXPECT_EQ(decoded.image.width, spec.width);
    EXPECT_EQ(decoded.image.height, spec.height);
    EXPECT_EQ(decoded.image.bitsPerPixel, spec.bitsPerPixel);
    EXPECT_EQ(decoded.image.headerForm, spec.form);
    // Four bytes per pixel; this is asserted because pixelAt indexes the buffer without bounds
    // checks.
    ASSERT_EQ(decoded.image.rgba.size(), size_t(spec.width) * spec.height * 4);
    for (uint32_t y = 0; y < spec.height; ++y)
        for (uint32_t x = 0; x < spec.width; ++x) {
            uint32_t stored = spec.pixels[y * spec.width + x];
            uint32_t expected = spec.bitsPerPixel == 24 ? stored : spec.palette[stored];
            EXPECT_EQ(pixelAt(decoded.image, x, y), expected) << "at " << x << "," << y;
        }
}

BitmapSpec oneBitSpec() {
    // 11 pixels at 1 bit span two bytes per row, the second only partly filled. This tests packing
    // across a byte boundary as well as the padding after it. The pixels list holds 2 rows of 11.
    BitmapSpec spec{BitmapHeaderForm::Os2v1, INFO_HEADER_V1_SIZE, 11, 2, 1, {0xFFFFFF, 0x102030}, {}, 0};
    spec.pixels = {1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0};
    return spec;
}

BitmapSpec trueColourSpec(BitmapHeaderForm form, uint32_t headerSize) {
    // Three pixels of three bytes give 9 bytes of pixel data per row; six values cover the 3 x 2
    // image.
    return {form, headerSize, 3, 2, 24, {}, {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203}, 0};
}

// A 2.x header that declares only the four colours it stores.
BitmapSpec shortPaletteSpec() {
    // An 8-bit image whose palette holds only four entries, with colours-used set to 4. The pixel
    // rows then start right after those four entries, not after 256.
    BitmapSpec spec = fourColourSpec(BitmapHeaderForm::Os2v2, INFO_HEADER_V2_SIZE, 8);
    spec.palette.resize(4);
    spec.coloursUsed = 4;
    return spec;
}

// Covers both header forms at depths 1, 4, 8 and 24, plus a 2.x palette shorter than its depth. It
// also includes 2.x headers shortened to 40 and 16 bytes, whose fields beyond the shortened length
// are never written.
INSTANTIATE_TEST_SUITE_P(
    Forms, DecodesGoodBitmap,
    testing::Values(GoodCase{"v1_4bit", fourColourSpec(BitmapHeaderForm::Os2v1, INFO_HEADER_V1_SIZE, 4)},
                    GoodCase{"v1_8bit", fourColourSpec(BitmapHeaderForm::Os2v1, INFO_HEADER_V1_SIZE, 8)},
                    GoodCase{"v1_1bit", oneBitSpec()},
                    GoodCase{"v1_24bit", trueColourSpec(BitmapHeaderForm::Os2v1, INFO_HEADER_V1_SIZE)},
                    GoodCase{"v2_4bit", fourColourSpec(BitmapHeaderForm::Os2v2, INFO_HEADER_V2_SIZE, 4)},
                    GoodCase{"v2_8bit_colours_used", shortPaletteSpec()},
                    GoodCase{"v2_24bit", trueColourSpec(BitmapHeaderForm::Os2v2, INFO_HEADER_V2_SIZE)},
                    GoodCase{"v2_shortened_header_40", fourColourSpec(BitmapHeaderForm::Os2v2, 40, 4)},
                    GoodCase{"v2_shortened_header_16", fourColourSpec(BitmapHeaderForm::Os2v2, 16, 4)}));

// A good file from `spec`, bent by `damage` into one that must fail with `expected`.
struct BadCase {
    const char* name;
    BitmapSpec spec;
    std::function<void(std::vector<uint8_t>&)> damage;
    BitmapError expected;
};

// These helpers take offsets relative to the start of the info header, which follows the file
// header.
void putInfoU16(std::vector<uint8_t>& file, size_t offset, uint16_t value) {
    qv::putU16Le(&file[BITMAP_FILE_HEADER_SIZE + offset], value);
}
void putInfoU32(std::vector<uint8_t>& file, size_t offset, uint32_t value) {
    qv::putU32Le(&file[BITMAP_FILE_HEADER_SIZE + offset], value);
}
void truncateTo(std::vector<uint8_t>& file, size_t size) { file.resize(size); }

// The five-by-three, 4-bit file in each header form, used as the base that most bad cases damage.
BitmapSpec v1Spec() { return fourColourSpec(BitmapHeaderForm::Os2v1, INFO_HEADER_V1_SIZE, 4); }
BitmapSpec v2Spec() { return fourColourSpec(BitmapHeaderForm::Os2v2, INFO_HEADER_V2_SIZE, 4); }

void PrintTo(const BadCase& badCase, std::ostream* out) { *out << badCase.name; }

class RejectsBadBitmap : public testing::TestWithParam<BadCase> {};

// Even when decoding fails, the result must carry an empty image, not a partly filled one.
TEST_P(RejectsBadBitmap, WithItsReason) {
    std::vector<uint8_t> file = buildBitmap(GetParam().spec);
    GetParam().damage(file);
    DecodedBitmap decoded = decodeOs2Bitmap(file);
    EXPECT_EQ(decoded.error, GetParam().expected) << bitmapErrorText(decoded.error);
    EXPECT_TRUE(decoded.image.empty());
}

// Each case breaks one thing. `palette_larger_than_depth` declares 17 colours where a 4-bit depth
// allows 16. `index_outside_short_palette` declares 3 colours while the pixels use index 3, but
// the pixel offset stays where the builder put it. `bits_inside_header` and `bits_inside_palette`
// point the pixel rows back into earlier parts of the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectsBadBitmap,
    testing::Values(
        BadCase{"empty", v1Spec(), [](auto& f) { truncateTo(f, 0); }, BitmapError::Truncated},
        BadCase{"file_header_only", v1Spec(), [](auto& f) { truncateTo(f, 14); }, BitmapError::Truncated},
        BadCase{"half_info_header", v1Spec(), [](auto& f) { truncateTo(f, 20); }, BitmapError::Truncated},
        BadCase{"half_palette", v1Spec(), [](auto& f) { truncateTo(f, 26 + 20); }, BitmapError::Truncated},
        BadCase{"last_row_short", v2Spec(), [](auto& f) { truncateTo(f, f.size() - 1); }, BitmapError::Truncated},
        BadCase{"not_bm", v1Spec(), [](auto& f) { f[0] = 'X'; }, BitmapError::NotABitmap},
        BadCase{"header_size_0", v1Spec(), [](auto& f) { putInfoU32(f, 0, 0); }, BitmapError::UnknownHeaderSize},
        BadCase{"header_size_13", v1Spec(), [](auto& f) { putInfoU32(f, 0, 13); }, BitmapError::UnknownHeaderSize},
        BadCase{"header_size_65", v2Spec(), [](auto& f) { putInfoU32(f, 0, 65); }, BitmapError::UnknownHeaderSize},
        BadCase{"header_size_huge", v2Spec(), [](auto& f) { putInfoU32(f, 0, 0xFFFFFFF0u); },
                BitmapError::UnknownHeaderSize},
        BadCase{"header_longer_than_file", v2Spec(), [](auto& f) { truncateTo(f, 60); }, BitmapError::Truncated},
        BadCase{"planes_0", v1Spec(), [](auto& f) { putInfoU16(f, info_v1_offset::planes, 0); }, BitmapError::BadPlanes},
        BadCase{"planes_2", v2Spec(), [](auto& f) { putInfoU16(f, info_v2_offset::planes, 2); }, BitmapError::BadPlanes},
        BadCase{"depth_0", v1Spec(), [](auto& f) { putInfoU16(f, info_v1_offset::bitCount, 0); },
                BitmapError::UnsupportedDepth},
        BadCase{"depth_2", v1Spec(), [](auto& f) { putInfoU16(f, info_v1_offset::bitCount, 2); },
                BitmapError::UnsupportedDepth},
        BadCase{"depth_32", v2Spec(), [](auto& f) { putInfoU16(f, info_v2_offset::bitCount, 32); },
                BitmapError::UnsupportedDepth},
        BadCase{"compressed", v2Spec(), [](auto& f) { putInfoU32(f, info_v2_offset::compression, 1); },
                BitmapError::Compressed},
        BadCase{"width_0", v1Spec(), [](auto& f) { putInfoU16(f, info_v1_offset::width, 0); }, BitmapError::EmptySize},
        BadCase{"height_0", v2Spec(), [](auto& f) { putInfoU32(f, info_v2_offset::height, 0); }, BitmapError::EmptySize},
        BadCase{"v1_width_65535", v1Spec(), [](auto& f) { putInfoU16(f, info_v1_offset::width, 65535); },
                BitmapError::TooLarge},
        BadCase{"v1_rows_beyond_end", v1Spec(), [](auto& f) { putInfoU16(f, info_v1_offset::height, 300); },
                BitmapError::Truncated},
        BadCase{"v2_width_huge", v2Spec(), [](auto& f) { putInfoU32(f, info_v2_offset::width, 0x80000000u); },
                BitmapError::TooLarge},
        BadCase{"v2_too_many_pixels", v2Spec(),
                [](auto& f) {
                    // 16384 x 16384 is 268,435,456 pixels. The file is also far too short for
                    // that, yet the expected error is TooLarge, so the size limit must be reported
                    // ahead of truncation.
                    putInfoU32(f, info_v2_offset::width, 16384);
                    putInfoU32(f, info_v2_offset::height, 16384);
                },
                BitmapError::TooLarge},
        BadCase{"v2_rows_overflow_file", v2Spec(),
                [](auto& f) {
                    // 4096 x 4096 at 4 bits is 2048 bytes per row and 8 MiB of rows. This size is
                    // accepted, but the rows run far past the small file, so the error is
                    // Truncated.
                    putInfoU32(f, info_v2_offset::width, 4096);
                    putInfoU32(f, info_v2_offset::height, 4096);
                },
                BitmapError::Truncated},
        BadCase{"palette_larger_than_depth", v2Spec(), [](auto& f) { putInfoU32(f, info_v2_offset::coloursUsed, 17); },
                BitmapError::BadPalette},
        BadCase{"palette_huge", v2Spec(), [](auto& f) { putInfoU32(f, info_v2_offset::coloursUsed, 0xFFFFFFFFu); },
                BitmapError::BadPalette},
        BadCase{"bits_inside_header", v1Spec(), [](auto& f) { qv::putU32Le(&f[file_offset::bitsOffset], 20); },
                BitmapError::BadBitsOffset},
        BadCase{"bits_inside_palette", v2Spec(), [](auto& f) { qv::putU32Le(&f[file_offset::bitsOffset], 80); },
                BitmapError::BadBitsOffset},
        BadCase{"bits_beyond_end", v1Spec(), [](auto& f) { qv::putU32Le(&f[file_offset::bitsOffset], 0xFFFFFFFFu); },
                BitmapError::Truncated},
        BadCase{"index_outside_short_palette", v2Spec(),
                [](auto& f) { putInfoU32(f, info_v2_offset::coloursUsed, 3); }, BitmapError::IndexOutsidePalette}));

// Every prefix shorter than a good file must be rejected. The first assert proves the full file
// decodes, so each failure comes from length alone.
TEST(BitmapDecoder, RejectsEveryTruncationOfAGoodFile) {
    for (BitmapSpec spec : {v1Spec(), v2Spec(), trueColourSpec(BitmapHeaderForm::Os2v2, INFO_HEADER_V2_SIZE)}) {
        std::vector<uint8_t> file = buildBitmap(spec);
        ASSERT_TRUE(decodeOs2Bitmap(file).ok());
        // Starts at zero length and stops one byte short of the whole file.
        for (size_t length = 0; length < file.size(); ++length) {
            // A copy of exactly `length` bytes, so that the sanitizer sees any read past it.
            std::vector<uint8_t> prefix(file.begin(), file.begin() + std::ptrdiff_t(length));
            EXPECT_FALSE(decodeOs2Bitmap(prefix).ok()) << "length " << length;
        }
    }
}

}  // namespace
}  // namespace qvpics
