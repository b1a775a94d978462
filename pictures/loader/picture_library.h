// PictureLibrary: sole owner of the loaded libqvpics.so; gives the stored bitmap files
// by id and unloads the library when it goes. A library that cannot be loaded is not
// an error: the owner is simply empty and every look-up finds nothing.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace qvpics {

class PictureLibrary {
public:
    PictureLibrary() = default;
    // Loads libqvpics.so from `folder`; loaded() tells whether that worked.
    static PictureLibrary openIn(const std::string& folder);

    PictureLibrary(PictureLibrary&& other) noexcept;
    PictureLibrary& operator=(PictureLibrary&& other) noexcept;
    PictureLibrary(const PictureLibrary&) = delete;
    PictureLibrary& operator=(const PictureLibrary&) = delete;
    ~PictureLibrary();

    bool loaded() const { return handle_ != nullptr; }
    // The address of an exported entry, or null (also when nothing is loaded).
    void* entry(const char* name) const;
    // The stored bitmap file of picture `id`; empty for an unknown id. The bytes live
    // in the library and are valid only while it stays loaded.
    std::span<const uint8_t> bitmapFile(uint32_t id) const;

private:
    explicit PictureLibrary(void* handle) : handle_(handle) {}
    void unload();

    void* handle_ = nullptr;
};

}  // namespace qvpics
