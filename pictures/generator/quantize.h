// Colour reduction for the picture generator: a palette chosen by median cut over the
// picture's own colours, and the mapping of every pixel to it, with or without
// error diffusion.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "canvas.h"

namespace qvpics {

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<PaletteEntry> palette;  // exactly the number of colours asked for
    std::vector<uint8_t> indices;       // top-down rows, one palette index per pixel
};

enum class Dithering { None, ErrorDiffusion };

// Reduces the canvas to `colours` entries (2 to 256): `keptColours` are taken as they
// are, the rest are chosen from the picture. Unused entries are black and never chosen.
IndexedPicture reduceColours(const Canvas& canvas, int colours, Dithering dithering,
                             std::span<const Colour> keptColours);

}  // namespace qvpics
