// PNG files of 8-bit RGBA pixels, compressed with zlib: what desktop icon themes read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qvpics {

// Encodes `rgba` (width * height pixels, rows top down, 4 bytes each) as a PNG file.
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

}  // namespace qvpics
