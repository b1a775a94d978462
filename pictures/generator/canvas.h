// Canvas: the picture generator's drawing surface, a grid of colours in the 0..1 range
// with y growing downwards; shapes are blended onto it by coverage.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvpics {

struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
};

// A colour from 0xRRGGBB.
Colour hexColour(uint32_t rrggbb);
// Blends from `a` (t = 0) to `b` (t = 1).
Colour mix(Colour a, Colour b, float t);

class Canvas {
public:
    Canvas(int width, int height, Colour background);

    int width() const { return width_; }
    int height() const { return height_; }
    Colour at(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
    // Lays `colour` over the pixel with the given opacity (0..1); outside pixels are ignored.
    void blend(int x, int y, Colour colour, float opacity);

private:
    int width_;
    int height_;
    std::vector<Colour> pixels_;
};

}  // namespace qvpics
