// The private window messages the executor posts to the connection's main window, and
// the record that carries one with the buffers it owns. Buffers move with the message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
// The window-close request, as the main window gets it from its system menu.
inline constexpr uint32_t WM_CLOSE = 0x0029;

// The entry that MSG_MENU_ADD puts into the main window's Dialogs menu.
struct MenuItemRecord {
    int16_t position = -1;  // -1: at the end
    uint16_t style = 0x0001;  // a text item
    uint16_t attribute = 0;
    uint16_t commandId = 0;  // the dialog id
    uint32_t submenu = 0;    // none
    uint32_t itemHandle = 0;
};

// One posted window message. Which fields it uses, by id:
//   UM_SET_TITLE    text = title, param2 = param16 of MSG_OPEN (bit 0: minimize)
//   UM_SHOW_DIALOG  dialogTemplate (empty when the dialog was refused), param1 = dialog
//                   id, param2 = owner dialog id
//   UM_MENU_ADD     menuItem, text = entry text
//   UM_MENU_DROP    param1 = dialog id
//   UM_MSGBOX       text = message text, param2 = message box style
//   UM_CTL_CLEAR, UM_CTL_SET, UM_CTL_ENABLE, UM_CTL_SELECT
//                   param1 = control id + dialog id * 65536; UM_CTL_SET text = the text;
//                   UM_CTL_ENABLE text = the word; UM_CTL_SELECT param2 = 0-based index
//   UM_BUSY         param1 = 1 busy, 0 not busy
//   WM_CLOSE        nothing
struct WindowMessage {
    uint32_t id = 0;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    std::string text;
    std::vector<uint8_t> dialogTemplate;
    MenuItemRecord menuItem;

    WindowMessage() = default;
    WindowMessage(uint32_t id, uint32_t param1, uint32_t param2) : id(id), param1(param1), param2(param2) {}
    WindowMessage(WindowMessage&&) = default;
    WindowMessage& operator=(WindowMessage&&) = default;
    WindowMessage(const WindowMessage&) = delete;
    WindowMessage& operator=(const WindowMessage&) = delete;
};

inline uint32_t controlAddress(uint16_t controlId, uint16_t dialogId) {
    return uint32_t(controlId) + uint32_t(dialogId) * 65536u;
}
inline uint16_t controlIdOf(uint32_t address) { return uint16_t(address & 0xFFFF); }
inline uint16_t dialogIdOf(uint32_t address) { return uint16_t(address >> 16); }

// Hands window messages to the window thread, in order. The connection program's
// implementation retries a post that fails every 50 ms until it succeeds.
class WindowPoster {
public:
    virtual ~WindowPoster() = default;
    virtual void postToWindow(WindowMessage message) = 0;
};

}  // namespace qv
