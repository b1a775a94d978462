// The menu item record of UM_MENU_ADD, field by field.
#include "conn/window_messages.h"

#include "shared/byte_order.h"

namespace qv {

// Fills a zero-initialised 16-byte buffer: four 16-bit fields at offsets 0, 2, 4 and 6, then the
// two 32-bit fields at 8 and 12. A position of -1 is written as FF FF.
std::vector<uint8_t> encodeMenuItemRecord(const MenuItemRecord& record) {
    std::vector<uint8_t> bytes(MENU_ITEM_RECORD_SIZE, 0);
    putU16Le(&bytes[0], uint16_t(record.position));
    putU16Le(&bytes[2], record.style);
    putU16Le(&bytes[4], record.attribute);
    putU16Le(&bytes[6], record.commandId);
    putU32Le(&bytes[8], record.submenu);
    putU32Le(&bytes[12], record.itemHandle);
    return bytes;
}

// Reads only the first 16 bytes, so a longer buffer is accepted; on a short one `record` is left
// untouched.
bool decodeMenuItemRecord(const std::vector<uint8_t>& bytes, MenuItemRecord& record) {
    if (bytes.size() < MENU_ITEM_RECORD_SIZE) return false;
    record.position = int16_t(getU16Le(&bytes[0]));
    record.style = getU16Le(&bytes[2]);
    record.attribute = getU16Le(&bytes[4]);
    record.commandId = getU16Le(&bytes[6]);
    record.submenu = getU32Le(&bytes[8]);
    record.itemHandle = getU32Le(&bytes[12]);
    return true;
}

}  // namespace qv
