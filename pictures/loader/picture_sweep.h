// The one sweep in which a program takes its pictures: load the picture library, decode
// each requested picture at the requested size, unload the library. What cannot be
// had (no library, unknown id, a damaged bitmap) stays an empty image, silently.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pictures/loader/bitmap_decoder.h"

namespace qvpics {

struct PictureRequest {
    uint32_t id = 0;
    uint32_t width = 0;   // 0 and 0: the stored size
    uint32_t height = 0;
};

struct LoadedPicture {
    uint32_t id = 0;
    RgbaImage image;  // empty when the picture could not be had
};

struct PictureSweep {
    bool libraryLoaded = false;  // false: try again at the next paint
    std::vector<LoadedPicture> pictures;  // one per request, in request order

    // The image loaded for `id`, or null when it was not requested.
    const RgbaImage* find(uint32_t id) const;
};

// Loads from the programs' folder (qv::programDirectory(): $QUORVANE_BIN_DIR, else
// the folder of the running executable).
PictureSweep loadPictures(std::span<const PictureRequest> requests);
PictureSweep loadPicturesFrom(const std::string& folder, std::span<const PictureRequest> requests);

// The image scaled to width x height by nearest pixel (as a picture drawn stretched).
RgbaImage stretchImage(const RgbaImage& image, uint32_t width, uint32_t height);

}  // namespace qvpics
