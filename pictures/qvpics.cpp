// libqvpics.so entries: C001 and the look-up of a stored bitmap by id.
#include "pictures/qvpics.h"

#include "pictures/stored_bitmaps.h"

#define QVPICS_EXPORT __attribute__((visibility("default")))

extern "C" {

QVPICS_EXPORT uint32_t C001(uint32_t value) { return value; }

QVPICS_EXPORT const uint8_t* QvPicsBitmap(uint32_t id, uint32_t* size) {
    for (size_t i = 0; i < qvpics::STORED_BITMAP_COUNT; ++i) {
        const qvpics::StoredBitmap& stored = qvpics::STORED_BITMAPS[i];
        if (stored.id != id) continue;
        if (size != nullptr) *size = stored.size;
        return stored.bytes;
    }
    if (size != nullptr) *size = 0;
    return nullptr;
}

}
