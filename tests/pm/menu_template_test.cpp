// Tests of reading menu template bytes: the layouts a dialog's menu carries, read back
// as a tree, and refusal of bytes that are truncated, overlong or nested too deep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pm/menu_template.h"
#include "shared/byte_order.h"

namespace qv {
namespace {

// One entry of a menu level to encode. Its submenu is written only when hasSubmenu is true, so an
// entry written as {"File", {}} leaves hasSubmenu false and gets no nested template.
struct MenuEntry {
    std::string text;
    std::vector<MenuEntry> submenu;
    bool hasSubmenu = false;
};

// Encodes one level the way the menu template is laid out; ids count up in text order.
std::vector<uint8_t> encode(const std::vector<MenuEntry>& entries, uint16_t& nextId) {
    // The header starts zeroed: the size at offset 0 is filled in last, and the code page, version
    // and item count go at offsets 4, 6 and 8.
    std::vector<uint8_t> out(MENU_HEADER_SIZE, 0);
    putU16Le(out.data() + 4, MENU_CODE_PAGE);
    putU16Le(out.data() + 6, MENU_TEMPLATE_VERSION);
    putU16Le(out.data() + 8, uint16_t(entries.size()));
    for (const MenuEntry& entry : entries) {
        uint8_t fixed[MENU_ITEM_FIXED_SIZE];
        // The style word always has MIS_TEXT; MIS_SUBMENU is added only for an entry that carries
        // a submenu.
        putU16Le(fixed, uint16_t(MIS_TEXT | (entry.hasSubmenu ? MIS_SUBMENU : 0)));
        putU16Le(fixed + 2, 0);
        // nextId is shared by reference with the recursive calls, so ids run depth first. For
        // (Item ~1(SubItem ~1,SubItem ~2)) the ids are 1, then 2 and 3.
        putU16Le(fixed + 4, nextId++);
        out.insert(out.end(), fixed, fixed + MENU_ITEM_FIXED_SIZE);
        out.insert(out.end(), entry.text.begin(), entry.text.end());
        out.push_back(0);
        if (entry.hasSubmenu) {
            // The nested template, with its own header and size, follows right after its item's
            // NUL and before the next sibling item.
            const std::vector<uint8_t> sub = encode(entry.submenu, nextId);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    // The size is written only after every item and nested template has been appended. It
    // therefore covers the whole level, including any submenus inside it.
    putU32Le(out.data(), uint32_t(out.size()));
    return out;
}

// Top-level entry point: ids start at 1.
std::vector<uint8_t> encode(const std::vector<MenuEntry>& entries) {
    uint16_t nextId = 1;
    return encode(entries, nextId);
}

TEST(MenuTemplate, ReadsOneLevel) {
    const std::vector<uint8_t> bytes = encode({{"File", {}}, {"Edit", {}}});
    // 32 = a 10-byte header plus two items of a 6-byte fixed part and 4 text bytes and a NUL each.
    ASSERT_EQ(bytes.size(), 32u);
    MenuTemplate menu;
    const Status status = readMenuTemplate(bytes, menu);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(menu.size, 32u);
    EXPECT_EQ(menu.codePage, 437);
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_EQ(menu.items[0].text, "File");
    EXPECT_EQ(menu.items[0].id, 1);
    EXPECT_EQ(menu.items[0].style, MIS_TEXT);
    EXPECT_EQ(menu.items[1].text, "Edit");
    EXPECT_EQ(menu.items[1].id, 2);
}

TEST(MenuTemplate, ReadsSubmenuFollowedByMoreItems) {
    // (Item ~1(SubItem ~1,SubItem ~2)) is 68 bytes with a 44-byte submenu.
    const std::vector<uint8_t> nested = encode({{"Item ~1", {{"SubItem ~1", {}}, {"SubItem ~2", {}}}, true}});
    // 68 = 10 (header) + 6 + 8 ("Item ~1" and NUL) + 44; the submenu is 44 = 10 + 2 × (6 + 11).
    ASSERT_EQ(nested.size(), 68u);
    // Offset 24 = 10 + 6 + 8, where the submenu's own size field starts.
    EXPECT_EQ(getU32Le(nested.data() + 24), 44u);
    MenuTemplate menu;
    ASSERT_TRUE(readMenuTemplate(nested, menu).ok());
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0].style, MIS_TEXT | MIS_SUBMENU);
    ASSERT_EQ(menu.items[0].submenu.size(), 2u);
    EXPECT_EQ(menu.items[0].submenu[0].text, "SubItem ~1");
    EXPECT_EQ(menu.items[0].submenu[0].id, 2);
    EXPECT_EQ(menu.items[0].submenu[1].id, 3);

    // An item after a submenu starts right behind the submenu's template; empty texts read as empty.
    const std::vector<uint8_t> bytes = encode({{"", {{"B", {}}}, true}, {"C", {}}, {"", {}}});
    // Reading into the same menu again must give exactly the three new items, so the read replaces
    // the earlier tree rather than appending to it.
    ASSERT_TRUE(readMenuTemplate(bytes, menu).ok());
    ASSERT_EQ(menu.items.size(), 3u);
    EXPECT_EQ(menu.items[0].text, "");
    EXPECT_EQ(menu.items[0].submenu.at(0).text, "B");
    EXPECT_EQ(menu.items[1].text, "C");
    // The ids are "" 1, "B" 2, "C" 3: the submenu's item takes an id before the next sibling does.
    EXPECT_EQ(menu.items[1].id, 3);
    EXPECT_EQ(menu.items[2].text, "");
    EXPECT_TRUE(menu.items[2].submenu.empty());
}

// Builds a chain of single-item menus nested `levels` deep. Each pass of the loop wraps the
// previous list as the submenu of an "x" item, so chain(3) is x(x(leaf)) and chain(1) is just
// leaf.
std::vector<MenuEntry> chain(int levels) {
    std::vector<MenuEntry> entries = {{"leaf", {}}};
    for (int i = 1; i < levels; ++i) entries = {{"x", entries, true}};
    return entries;
}

TEST(MenuTemplate, NestingLimit) {
    MenuTemplate menu;
    EXPECT_TRUE(readMenuTemplate(encode(chain(MENU_MAX_LEVELS)), menu).ok());
    // One level more than MENU_MAX_LEVELS is refused. Because menu was filled by the read just
    // before, the empty check also shows that a failed read clears it.
    EXPECT_FALSE(readMenuTemplate(encode(chain(MENU_MAX_LEVELS + 1)), menu).ok());
    EXPECT_TRUE(menu.items.empty());
}

TEST(MenuTemplate, RefusesDamagedBytes) {
    // Layout of good: header 0–9, "Item" 10–20, submenu template 21–40, "Last" 41–51, so 52 bytes
    // in all.
    const std::vector<uint8_t> good = encode({{"Item", {{"Sub", {}}}, true}, {"Last", {}}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 9)});
    // Cutting 3 bytes leaves "Last" without its final bytes.
    cases.push_back({"truncated items", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    std::vector<uint8_t> bytes = good;
    putU32Le(bytes.data(), uint32_t(good.size() + 1));
    cases.push_back({"size beyond the bytes", bytes});
    bytes = good;
    putU32Le(bytes.data(), 4);
    cases.push_back({"size below the header", bytes});
    bytes = good;
    putU16Le(bytes.data() + 8, 3);
    cases.push_back({"more items than the size holds", bytes});
    bytes = good;
    // 10 + 6 + 5 = 21 is where the submenu's size field starts; 200 exceeds the parent's 52 bytes.
    putU32Le(bytes.data() + 10 + 6 + 5, 200);
    cases.push_back({"submenu larger than its parent", bytes});
    bytes = good;
    // The last byte is the NUL that ends "Last".
    bytes.back() = 'x';
    cases.push_back({"text without its NUL", bytes});
    // Besides being refused, each damaged case must leave the tree empty.
    for (const Case& c : cases) {
        MenuTemplate menu;
        EXPECT_FALSE(readMenuTemplate(c.bytes, menu).ok()) << c.what;
        EXPECT_TRUE(menu.items.empty()) << c.what;
    }
}

}  // namespace
}  // namespace qv
