// Canvas: colour helpers and blending.
#include "canvas.h"

#include <algorithm>

namespace qvpics {

Colour hexColour(uint32_t rrggbb) {
    // Each 8-bit channel is divided by 255: 0xFF8000 gives r 1, g 128/255 ≈ 0.502, b 0.
    return {float((rrggbb >> 16) & 0xFF) / 255.0f, float((rrggbb >> 8) & 0xFF) / 255.0f,
            float(rrggbb & 0xFF) / 255.0f};
}

Colour mix(Colour a, Colour b, float t) {
    // Clamping keeps the result between a and b, never past either.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Canvas::Canvas(int width, int height, Colour background)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height), background) {}

void Canvas::blend(int x, int y, Colour colour, float opacity) {
    // Pixels off the grid and an opacity of zero or less leave the canvas unchanged.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || opacity <= 0) return;
    // Rows are stored one after another, width_ colours each.
    Colour& pixel = pixels_[size_t(y) * size_t(width_) + size_t(x)];
    pixel = mix(pixel, colour, opacity);
}

}  // namespace qvpics
