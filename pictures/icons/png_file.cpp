// PNG encoding: signature, IHDR, one zlib-compressed IDAT (every row with filter 0), IEND;
// each chunk's length and CRC big-endian as the format requires.
#include "png_file.h"

#include <stdexcept>
#include <zlib.h>

#include "shared/byte_order.h"

namespace qvpics {
namespace {

// The fixed eight-byte PNG signature that starts the file.
constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t BIT_DEPTH = 8;
constexpr uint8_t COLOUR_TYPE_RGBA = 6;
constexpr size_t BYTES_PER_PIXEL = 4;

void putBig32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[4];
    qv::putU32Be(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// The length counts only the data, while the CRC covers the type and the data. For that reason
// typeAt records where the type begins.
void putChunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
    putBig32(out, uint32_t(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, uInt(out.size() - typeAt));
    putBig32(out, uint32_t(crc));
}

}  // namespace

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
    std::vector<uint8_t> header;
    putBig32(header, width);
    putBig32(header, height);
    // Bit depth and colour type, then the compression, filter and interlace methods, all 0. With
    // width and height this makes the 13-byte IHDR body.
    header.insert(header.end(), {BIT_DEPTH, COLOUR_TYPE_RGBA, 0, 0, 0});

    const size_t rowBytes = size_t(width) * BYTES_PER_PIXEL;
    std::vector<uint8_t> rows;
    rows.reserve((rowBytes + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        // Filter byte 0 goes before each row, so a 16-pixel-wide picture gives 65 bytes per row.
        // rgba must hold width*height*4 bytes.
        rows.push_back(0);
        rows.insert(rows.end(), rgba.begin() + ptrdiff_t(y * rowBytes), rgba.begin() + ptrdiff_t((y + 1) * rowBytes));
    }
    // compressBound sizes the buffer for the worst case. compress2 then sets packedSize to the
    // real length, which the resize keeps.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress the picture");
    packed.resize(packedSize);

    std::vector<uint8_t> file(std::begin(SIGNATURE), std::end(SIGNATURE));
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", packed);
    putChunk(file, "IEND", {});
    return file;
}

}  // namespace qvpics
