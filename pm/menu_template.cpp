// Reading menu template bytes into a tree of items, never reading past the template.
#include "pm/menu_template.h"

#include <cerrno>

#include "shared/byte_order.h"

namespace qv {

namespace {

// Reads the template starting at `start`, which must end by `limit`; `depth` counts
// the levels open above it. Gives its total size in `size`; false when it is malformed.
bool readLevel(std::span<const uint8_t> bytes, size_t start, size_t limit, int depth, uint32_t& size,
               uint16_t& codePage, std::vector<MenuTemplateItem>& items) {
    if (depth >= MENU_MAX_LEVELS) return false;
    if (start > limit || limit - start < MENU_HEADER_SIZE) return false;
    const uint8_t* base = bytes.data();
    size = getU32Le(base + start);
    if (size < MENU_HEADER_SIZE || size > limit - start) return false;
    codePage = getU16Le(base + start + 4);
    const uint16_t count = getU16Le(base + start + 8);
    const size_t end = start + size;
    size_t at = start + MENU_HEADER_SIZE;
    for (uint16_t n = 0; n < count; ++n) {
        if (end - at < MENU_ITEM_FIXED_SIZE + 1) return false;
        MenuTemplateItem item;
        item.style = getU16Le(base + at);
        item.attribute = getU16Le(base + at + 2);
        item.id = getU16Le(base + at + 4);
        at += MENU_ITEM_FIXED_SIZE;
        size_t nul = at;
        while (nul < end && base[nul] != 0) ++nul;
        if (nul == end) return false;
        item.text.assign(reinterpret_cast<const char*>(base) + at, nul - at);
        at = nul + 1;
        if (item.style & MIS_SUBMENU) {
            uint32_t submenuSize = 0;
            uint16_t submenuCodePage = 0;
            if (!readLevel(bytes, at, end, depth + 1, submenuSize, submenuCodePage, item.submenu)) return false;
            at += submenuSize;
        }
        items.push_back(std::move(item));
    }
    return true;
}

}  // namespace

Status readMenuTemplate(std::span<const uint8_t> bytes, MenuTemplate& menu) {
    menu = MenuTemplate{};
    MenuTemplate result;
    if (!readLevel(bytes, 0, bytes.size(), 0, result.size, result.codePage, result.items)) {
        return Status::failure(EINVAL, "menu template is malformed or reaches outside its bytes");
    }
    menu = std::move(result);
    return Status::success();
}

}  // namespace qv
