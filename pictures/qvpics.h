// libqvpics.so, the picture library: its C interface and the names under which a
// program finds the entries after loading the library by name.
#pragma once
#include <cstdint>

extern "C" {

// Returns its argument unchanged (the library's first entry; no program calls it).
uint32_t C001(uint32_t value);

// The stored OS/2 bitmap file of picture `id`, with its length in *size; null (and
// *size 0) for an id the library does not hold.
const uint8_t* QvPicsBitmap(uint32_t id, uint32_t* size);

}

namespace qvpics {

inline constexpr char LIBRARY_FILE_NAME[] = "libqvpics.so";
inline constexpr char C001_SYMBOL[] = "C001";
inline constexpr char BITMAP_SYMBOL[] = "QvPicsBitmap";
using C001Entry = uint32_t (*)(uint32_t);
using BitmapEntry = const uint8_t* (*)(uint32_t, uint32_t*);

}  // namespace qvpics
