// The menu template bytes a dialog's menu item carries: their layout constants and a
// bounds-checked reader that turns them into a tree of menu items. No Qt.
// (The menu-definition parser that produces these bytes lives with the connection program.)
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace qv {

// Layout: u32 total size (submenus included), u16 code page, u16 the value 4, u16 item
// count, then the items unaligned: u16 style, u16 attribute, u16 command id, the text
// with its NUL, and for a submenu item its complete template right behind it.
// All numbers little-endian.
inline constexpr size_t MENU_HEADER_SIZE = 10;
inline constexpr size_t MENU_ITEM_FIXED_SIZE = 6;  // style, attribute, command id
inline constexpr uint16_t MENU_CODE_PAGE = 437;
inline constexpr uint16_t MENU_TEMPLATE_VERSION = 4;
inline constexpr uint16_t MIS_TEXT = 0x0001;
inline constexpr uint16_t MIS_SUBMENU = 0x0010;
inline constexpr int MENU_MAX_LEVELS = 50;  // nesting deeper than this is refused

struct MenuTemplateItem {
    uint16_t style = 0;
    uint16_t attribute = 0;
    uint16_t id = 0;
    std::string text;  // as stored, "~" still marking the mnemonic
    std::vector<MenuTemplateItem> submenu;  // items of the submenu when style has MIS_SUBMENU
};

struct MenuTemplate {
    uint32_t size = 0;
    uint16_t codePage = 0;
    std::vector<MenuTemplateItem> items;
};

// Reads the template at the start of `bytes`. Every size, count and text is checked
// against the bytes and against the enclosing template's size; a template that points
// outside them, or nests deeper than MENU_MAX_LEVELS, is refused and `menu` left empty.
Status readMenuTemplate(std::span<const uint8_t> bytes, MenuTemplate& menu);

}  // namespace qv
