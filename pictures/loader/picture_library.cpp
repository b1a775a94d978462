// PictureLibrary: dlopen of libqvpics.so by its file name in the programs' folder.
#include "pictures/loader/picture_library.h"

#include <dlfcn.h>
#include <filesystem>
#include <utility>

#include "pictures/qvpics.h"

namespace qvpics {

// RTLD_NOW resolves every symbol at load time, so a library with unresolved references fails here
// rather than at its first look-up; RTLD_LOCAL keeps its symbols out of the global scope. A failed
// load gives an empty owner.
PictureLibrary PictureLibrary::openIn(const std::string& folder) {
    std::string path = (std::filesystem::path(folder) / LIBRARY_FILE_NAME).string();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) dlerror();  // clears the reason: a missing library just means no pictures
    return PictureLibrary(handle);
}

PictureLibrary::PictureLibrary(PictureLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

PictureLibrary& PictureLibrary::operator=(PictureLibrary&& other) noexcept {
    // The self-check matters: without it, unload() would close the very handle this object is
    // about to keep.
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

PictureLibrary::~PictureLibrary() { unload(); }

void PictureLibrary::unload() {
    if (handle_ != nullptr) dlclose(handle_);
    // Clearing the handle lets unload() run twice without a second dlclose().
    handle_ = nullptr;
}

void* PictureLibrary::entry(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

std::span<const uint8_t> PictureLibrary::bitmapFile(uint32_t id) const {
    // The entry is looked up on each call, so nothing loaded or no such export gives an empty
    // span.
    auto lookUp = reinterpret_cast<BitmapEntry>(entry(BITMAP_SYMBOL));
    if (lookUp == nullptr) return {};
    uint32_t size = 0;
    const uint8_t* bytes = lookUp(id, &size);
    return bytes != nullptr ? std::span<const uint8_t>(bytes, size) : std::span<const uint8_t>();
}

}  // namespace qvpics
