// The pictures of the library: for each id its size, colour depth, header form and
// the drawing that makes it.
#pragma once
#include <cstdint>
#include <vector>

#include "canvas.h"
#include "pictures/os2_bitmap_format.h"
#include "quantize.h"

namespace qvpics {

struct PictureRecipe {
    uint32_t id = 0;
    int width = 0;
    int height = 0;
    uint16_t bitsPerPixel = 0;  // 4 (16 colours) or 8 (256 colours)
    BitmapHeaderForm form = BitmapHeaderForm::Os2v1;
    Dithering dithering = Dithering::None;
    void (*draw)(Canvas& canvas) = nullptr;
    // Colours the palette must hold even where they cover only a few pixels.
    std::vector<Colour> keptColours;
};

const std::vector<PictureRecipe>& pictureRecipes();

}  // namespace qvpics
