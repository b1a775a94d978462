// Fuzz target: the menu-definition parser and the menu-template reader.
//
// Input: any bytes, read both ways: as a client's menu definition such as
// "(File,Edit(Cut,Paste))", and as menu template bytes as a dialog's menu item carries
// them. A template the parser made must read back whole, its items numbered from 1 in
// text order.
#include <string_view>

#include "conn/menu_definition.h"
#include "fuzz_target.h"
#include "pm/menu_template.h"

namespace {

// Checks that the ids of `items` and their submenus, depth first, count on from `next`.
void expectNumbered(const std::vector<qv::MenuTemplateItem>& items, uint32_t& next) {
    for (const qv::MenuTemplateItem& item : items) {
        if (item.id != uint16_t(next++)) qvfuzz::fail("menu items are not numbered in text order");
        expectNumbered(item.submenu, next);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view definition(reinterpret_cast<const char*>(data), size);
    const qv::MenuParse parse = qv::parseMenuDefinition(definition);
    qv::formatMenuDump(definition, parse);
    if (parse.ok()) {
        if (parse.menuTemplate.size() > qv::MENU_BUFFER_SIZE) qvfuzz::fail("a menu template outgrew its buffer");
        qv::MenuTemplate menu;
        if (!qv::readMenuTemplate(parse.menuTemplate, menu).ok()) qvfuzz::fail("a parsed menu does not read back");
        if (menu.size != parse.menuTemplate.size()) qvfuzz::fail("a parsed menu's size is not its length");
        uint32_t next = 1;
        expectNumbered(menu.items, next);
    }

    qv::MenuTemplate received;
    qv::readMenuTemplate(std::span<const uint8_t>(data, size), received);
    return 0;
}
