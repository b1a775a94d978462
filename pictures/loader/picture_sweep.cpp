// The picture sweep: library loaded, pictures decoded and sized, library released.
#include "pictures/loader/picture_sweep.h"

#include "pictures/loader/picture_library.h"
#include "platform/process.h"

namespace qvpics {
namespace {

// An unknown id gives an empty span, which the decoder rejects, so the result is an empty image. A
// request of 0 by 0, or of exactly the stored size, keeps the decoded image. Any other size is
// stretched, and a request with only one side 0 comes back empty from stretchImage.
RgbaImage loadOne(const PictureLibrary& library, const PictureRequest& request) {
    DecodedBitmap decoded = decodeOs2Bitmap(library.bitmapFile(request.id));
    if (!decoded.ok()) return {};
    bool storedSize = (request.width == 0 && request.height == 0) ||
                      (request.width == decoded.image.width && request.height == decoded.image.height);
    return storedSize ? std::move(decoded.image) : stretchImage(decoded.image, request.width, request.height);
}

}  // namespace

// A linear search: with duplicate ids, the first request's image is found.
const RgbaImage* PictureSweep::find(uint32_t id) const {
    for (const LoadedPicture& picture : pictures)
        if (picture.id == id) return &picture.image;
    return nullptr;
}

PictureSweep loadPictures(std::span<const PictureRequest> requests) {
    return loadPicturesFrom(qv::programDirectory(), requests);
}

PictureSweep loadPicturesFrom(const std::string& folder, std::span<const PictureRequest> requests) {
    // The library is unloaded when `library` goes out of scope at the return. The images are
    // decoded into their own vectors, so they stay valid after that.
    PictureSweep sweep;
    PictureLibrary library = PictureLibrary::openIn(folder);
    sweep.libraryLoaded = library.loaded();
    for (const PictureRequest& request : requests)
        sweep.pictures.push_back({request.id, loadOne(library, request)});
    return sweep;
}

RgbaImage stretchImage(const RgbaImage& image, uint32_t width, uint32_t height) {
    // The 64-bit product keeps the pixel-count check from overflowing on large sides.
    if (image.empty() || width == 0 || height == 0 || uint64_t(width) * height > MAX_PICTURE_PIXELS) return {};
    RgbaImage stretched{width, height, image.bitsPerPixel, image.headerForm, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (uint32_t y = 0; y < height; ++y) {
        // Nearest pixel by floor division. Example: 4 source columns stretched to 6 give source
        // columns 0, 0, 1, 2, 2, 3. Since y < height, fromY always stays below image.height.
        uint32_t fromY = uint32_t(uint64_t(y) * image.height / height);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t fromX = uint32_t(uint64_t(x) * image.width / width);
            const uint8_t* from = image.rgba.data() + (size_t(fromY) * image.width + fromX) * 4;
            uint8_t* to = stretched.rgba.data() + (size_t(y) * width + x) * 4;
            for (int channel = 0; channel < 4; ++channel) to[channel] = from[channel];
        }
    }
    return stretched;
}

}  // namespace qvpics
