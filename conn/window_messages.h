// The private window messages the executor posts to the connection's main window (each
// carried in a WindowMessage, pm/window_message.h), and the helpers that fill them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pm/window_message.h"

namespace qv {

inline constexpr uint32_t UM_SET_TITLE = 0x112D;
inline constexpr uint32_t UM_SHOW_DIALOG = 0x112E;
inline constexpr uint32_t UM_MENU_ADD = 0x112F;
inline constexpr uint32_t UM_MENU_DROP = 0x1130;
inline constexpr uint32_t UM_MSGBOX = 0x1131;
inline constexpr uint32_t UM_CTL_CLEAR = 0x1132;
inline constexpr uint32_t UM_CTL_SET = 0x1133;
inline constexpr uint32_t UM_CTL_ENABLE = 0x1134;
inline constexpr uint32_t UM_BUSY = 0x1139;
inline constexpr uint32_t UM_CTL_SELECT = 0x113A;
// The window-close request (the system's WM_CLOSE) as a private message, so that it
// travels in order with the others.
inline constexpr uint32_t UM_CLOSE_REQUEST = 0x1140;

// What each message carries:
//   UM_SET_TITLE     buffer1 = title text, param2 = param16 of MSG_OPEN (bit 0: minimize)
//   UM_SHOW_DIALOG   buffer1 = the finished template (empty when the dialog was refused),
//                    param1 = dialog id, param2 = owner dialog id (0: none)
//   UM_MENU_ADD      buffer1 = menu item record (encodeMenuItemRecord), buffer2 = entry text
//   UM_MENU_DROP     param1 = dialog id
//   UM_MSGBOX        buffer1 = message text, param2 = message box style
//   UM_CTL_CLEAR, UM_CTL_SET, UM_CTL_ENABLE, UM_CTL_SELECT
//                    param1 = control id + dialog id * 65536; UM_CTL_SET buffer2 = the
//                    text, UM_CTL_ENABLE buffer2 = the word, UM_CTL_SELECT param2 = the
//                    0-based item index
//   UM_BUSY          param1 = 1 busy, 0 not busy
//   UM_CLOSE_REQUEST nothing
// Texts are the bytes as the client sent them, without terminator.
inline std::vector<uint8_t> textBuffer(std::string_view text) { return {text.begin(), text.end()}; }
inline std::string bufferText(const std::vector<uint8_t>& buffer) { return {buffer.begin(), buffer.end()}; }

inline uint32_t controlAddress(uint16_t controlId, uint16_t dialogId) {
    return uint32_t(controlId) + uint32_t(dialogId) * 65536u;
}
inline uint16_t controlIdOf(uint32_t address) { return uint16_t(address & 0xFFFF); }
inline uint16_t dialogIdOf(uint32_t address) { return uint16_t(address >> 16); }

// The entry that MSG_MENU_ADD puts into the main window's Dialogs menu.
struct MenuItemRecord {
    int16_t position = -1;    // -1: at the end
    uint16_t style = 0x0001;  // a text item
    uint16_t attribute = 0;
    uint16_t commandId = 0;   // the dialog id
    uint32_t submenu = 0;     // none
    uint32_t itemHandle = 0;
};
inline constexpr size_t MENU_ITEM_RECORD_SIZE = 16;

// The record as 16 bytes, fields in the order above, least significant byte first.
std::vector<uint8_t> encodeMenuItemRecord(const MenuItemRecord& record);
// False when `bytes` is too short to hold one.
bool decodeMenuItemRecord(const std::vector<uint8_t>& bytes, MenuItemRecord& record);

// Hands window messages to the window thread, in order. The connection program's
// implementation retries a post that fails every 50 ms until it succeeds.
class WindowPoster {
public:
    virtual ~WindowPoster() = default;
    virtual void postToWindow(WindowMessage message) = 0;
};

}  // namespace qv
