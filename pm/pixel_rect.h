// PixelRect: a rectangle in window pixels, origin at the top left, for layout code
// that must stay free of Qt (the agent's status rows, the editor's cell grid).
#pragma once

namespace qv {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

}  // namespace qv
