// Tests of menu definitions: the template bytes of each kind of definition, the limits
// that refuse a definition instead of overrunning, and the "menu.dmp" diagnostic file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "conn/menu_definition.h"
#include "platform/runtime_paths.h"
#include "pm/menu_template.h"
#include "shared/byte_order.h"
#include "test_dirs.h"

namespace qv {
namespace {

// Builds a byte vector from ints so an expected template can mix plain numbers and character
// literals; each value keeps only its low eight bits.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(uint8_t(v));
    return bytes;
}

// The size 32 follows from the bytes below: a 10-byte header, then 6 bytes per item plus its text
// and NUL, so "File" and "Edit" take 11 bytes each and 10 + 11 + 11 = 32.
TEST(MenuDefinition, TwoItemsGiveTheExactTemplateBytes) {
    const MenuParse parse = parseMenuDefinition("(File,Edit)");
    ASSERT_TRUE(parse.ok());
    const std::vector<uint8_t> expected = bytesOf({
        32, 0, 0, 0, 0xB5, 0x01, 4, 0, 2, 0,        // size 32, code page 437, 4, two items
        1, 0, 0, 0, 1, 0, 'F', 'i', 'l', 'e', 0,    // text item, id 1
        1, 0, 0, 0, 2, 0, 'E', 'd', 'i', 't', 0});  // text item, id 2
    EXPECT_EQ(parse.menuTemplate, expected);
    EXPECT_EQ(parse.depth, 0);
}

// The reader of the window layer sees what the dialog will show.
struct MenuCase {
    const char* definition;
    // The value of the leading size field, which is also the whole template's length, nested
    // submenu templates included.
    uint32_t outerSize;
    std::vector<MenuTemplateItem> items;
};

// The style is the text flag, with the submenu flag added only when children are given, so an item
// with an empty list is a plain text item.
MenuTemplateItem item(uint16_t id, const char* text, std::vector<MenuTemplateItem> submenu = {}) {
    MenuTemplateItem it;
    it.style = uint16_t(MIS_TEXT | (submenu.empty() ? 0 : MIS_SUBMENU));
    it.id = id;
    it.text = text;
    it.submenu = std::move(submenu);
    return it;
}

// Compares one level, then recurses into each submenu; `where` grows by " > " and the parent's
// text, so a failure names its path, and every item's attribute must be 0.
void expectSameItems(const std::vector<MenuTemplateItem>& actual, const std::vector<MenuTemplateItem>& expected,
                     const std::string& where) {
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].style, expected[i].style) << where << " item " << i;
        EXPECT_EQ(actual[i].attribute, 0) << where << " item " << i;
        EXPECT_EQ(actual[i].id, expected[i].id) << where << " item " << i;
        EXPECT_EQ(actual[i].text, expected[i].text) << where << " item " << i;
        expectSameItems(actual[i].submenu, expected[i].submenu, where + " > " + expected[i].text);
    }
}

// Sizes include nested templates: "(A(B)C)" is 10 + 6 + 2 for A plus B's own template 10 + 6 + 2,
// giving 36, and the C after B's ")" appears in no expected item; "()" is one item with empty
// text, 10 + 6 + 1 = 17. Ids run 1, 2, 3 through all levels in order of appearance.
TEST(MenuDefinition, DefinitionsGiveTheirMenus) {
    const std::vector<MenuCase> cases = {
        {"(File,Edit)", 32, {item(1, "File"), item(2, "Edit")}},
        {"(Item ~1(SubItem ~1,SubItem ~2))", 68, {item(1, "Item ~1", {item(2, "SubItem ~1"), item(3, "SubItem ~2")})}},
        {"(A(B)C)", 36, {item(1, "A", {item(2, "B")})}},
        {"()", 17, {item(1, "")}},
        {"(A,(B))", 43, {item(1, "A"), item(2, "", {item(3, "B")})}},
        {"((A))", 35, {item(1, "", {item(2, "A")})}},
    };
    for (const MenuCase& c : cases) {
        const MenuParse parse = parseMenuDefinition(c.definition);
        ASSERT_TRUE(parse.ok()) << c.definition;
        EXPECT_EQ(parse.depth, 0) << c.definition;
        EXPECT_EQ(parse.menuTemplate.size(), c.outerSize) << c.definition;
        // The first four bytes, read little-endian, hold that same size.
        EXPECT_EQ(getU32Le(parse.menuTemplate.data()), c.outerSize) << c.definition;
        MenuTemplate menu;
        ASSERT_TRUE(readMenuTemplate(parse.menuTemplate, menu).ok()) << c.definition;
        expectSameItems(menu.items, c.items, c.definition);
    }
}

// Offset 8 holds the item count, 10 the first item's style and 14 its id, matching the byte layout
// in the first test.
TEST(MenuDefinition, SubmenuTemplateFollowsItsItem) {
    const MenuParse parse = parseMenuDefinition("(Item ~1(SubItem ~1,SubItem ~2))");
    ASSERT_TRUE(parse.ok());
    const uint8_t* outer = parse.menuTemplate.data();
    EXPECT_EQ(getU16Le(outer + 8), 1);       // one item at the outer level
    EXPECT_EQ(getU16Le(outer + 10), 0x0011); // text item with a submenu
    EXPECT_EQ(getU16Le(outer + 14), 1);      // id 1
    // 10 header bytes, 6 item bytes, then 8 for the seven characters of "Item ~1" and their NUL.
    const uint8_t* sub = outer + 10 + 6 + 8;  // behind "Item ~1" and its NUL
    // 44 = 10 + 2 * (6 + 11), each "SubItem ~n" being ten characters plus a NUL; the outer 68 is
    // 24 for the outer level plus these 44.
    EXPECT_EQ(getU32Le(sub), 44u);
    EXPECT_EQ(getU16Le(sub + 4), 437);
    EXPECT_EQ(getU16Le(sub + 6), 4);
    EXPECT_EQ(getU16Le(sub + 8), 2);
    // The first submenu item's id is 2, continuing the numbering after its parent's id 1.
    EXPECT_EQ(getU16Le(sub + 14), 2);
}

TEST(MenuDefinition, DefinitionsOutsideTheGrammarOrLimitsAreRefused) {
    std::string deep;
    for (int i = 0; i < 50; ++i) deep += "(A";
    const std::string fiftyLevels = deep + std::string(50, ')');
    // One "(B" in front of the fifty "(A" levels makes 51 open levels, one past the accepted
    // fifty.
    const std::string fiftyOneLevels = "(B" + deep + std::string(51, ')');
    std::string wide = "(";
    for (int i = 0; i < 200; ++i) wide += (i ? "," : "") + std::string("Entry");
    wide += ")";  // 10 + 200 * 12 bytes: beyond the 2048-byte buffer
    // 10 + 6 + 2040 + 1 = 2057 bytes, past the buffer as well.
    std::string longText = "(" + std::string(2040, 'x') + ")";

    ASSERT_TRUE(parseMenuDefinition(fiftyLevels).ok());
    const std::vector<std::string> refused = {
        " (File,Edit)",  // leading blank: not a menu definition
        "",
        "File,Edit",
        "(A",            // a level left open
        "(A(B)",
        "(A))",          // more ")" than "("
        "(A)B",          // text after the final ")"
        "(A(B)(C))",     // "(" straight after a submenu's ")"
        std::string("(Fi\0le,Edit)", 12),  // a NUL would end the item's text in the template
        std::string("(A)\0", 4),
        fiftyOneLevels,
        wide,
        longText,
    };
    for (const std::string& definition : refused) {
        const MenuParse parse = parseMenuDefinition(definition);
        EXPECT_FALSE(parse.ok()) << definition.substr(0, 40);
        // A refused definition leaves no template, while the work buffer still has its full
        // MENU_BUFFER_SIZE.
        EXPECT_TRUE(parse.menuTemplate.empty());
        EXPECT_EQ(parse.workBuffer.size(), MENU_BUFFER_SIZE);
    }
}

TEST(MenuDefinition, LargestMenuThatFitsIsAccepted) {
    // 10 + 6 + text + NUL = 2048 exactly.
    const std::string definition = "(" + std::string(2048 - 17, 'x') + ")";
    const MenuParse parse = parseMenuDefinition(definition);
    ASSERT_TRUE(parse.ok());
    EXPECT_EQ(parse.menuTemplate.size(), 2048u);
    // One more character gives 10 + 6 + 2032 + 1 = 2049 bytes, one too many.
    EXPECT_FALSE(parseMenuDefinition("(" + std::string(2048 - 16, 'x') + ")").ok());
}

// Runs `body` with a fresh scratch directory as the current directory.
template <typename Body>
void inScratchDirectory(Body body) {
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string dir = qvtest::makeScratchDir("menu-dump");
    std::filesystem::current_path(dir);
    // An ASSERT failing inside `body` returns only from the lambda, so the line below still
    // restores the earlier directory.
    body();
    std::filesystem::current_path(before);
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> dumpLines() {
    // Reads from menuDumpPath(), not from the current directory; getline drops the final newline,
    // which is why the last character is checked on its own.
    const std::string all = fileText(menuDumpPath());
    EXPECT_FALSE(all.empty());
    if (all.empty()) return {};
    EXPECT_EQ(all.back(), '\n');
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(all);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST(MenuDefinition, DumpFileShowsDefinitionBufferAndLevel) {
    std::string zeroLine;
    for (int i = 0; i < 20; ++i) zeroLine += "00 ";
    inScratchDirectory([&] {
        ASSERT_TRUE(parseMenuDefinitionWithDump("(File,Edit)").ok());
        std::vector<std::string> lines = dumpLines();
        // Twelve lines: the Data line, ten lines of twenty hex bytes each, every byte followed by
        // a blank (the first 200 bytes of the work buffer), and the Level line.
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[0], "Data[(File,Edit)]");
        EXPECT_EQ(lines[1], "20 00 00 00 b5 01 04 00 02 00 01 00 00 00 01 00 46 69 6c 65 ");
        // The 32-byte template ends with the NUL after "Edit"; every byte after it is zero.
        EXPECT_EQ(lines[2], "00 01 00 00 00 02 00 45 64 69 74 00 00 00 00 00 00 00 00 00 ");
        for (size_t i = 3; i <= 10; ++i) EXPECT_EQ(lines[i], zeroLine) << i;
        EXPECT_EQ(lines[11], "Level[0]");

        // Written for refused definitions too, overwriting the earlier one.
        EXPECT_FALSE(parseMenuDefinitionWithDump("(A(B").ok());
        lines = dumpLines();
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[0], "Data[(A(B]");
        // "(A(B" leaves two levels open when the text runs out, so the dump shows Level[2].
        EXPECT_EQ(lines[11], "Level[2]");

        EXPECT_FALSE(parseMenuDefinitionWithDump(" (File,Edit)").ok());
        lines = dumpLines();
        EXPECT_EQ(lines[0], "Data[ (File,Edit)]");
        // A definition refused at its first character leaves the whole buffer zero and the level
        // at 0.
        EXPECT_EQ(lines[1], zeroLine);
        EXPECT_EQ(lines[11], "Level[0]");
    });
}

// The file lives in the private runtime directory, readable by its owner only, and
// never in the directory the program was started in.
TEST(MenuDefinition, DumpFileIsPrivateAndNotInTheCurrentDirectory) {
    inScratchDirectory([] {
        // Removing the file first makes its mode come from this write alone.
        std::filesystem::remove(menuDumpPath());
        ASSERT_TRUE(parseMenuDefinitionWithDump("(File)").ok());
        // The relative name looks in the scratch current directory, which must stay without a
        // dump.
        EXPECT_FALSE(std::filesystem::exists("menu.dmp"));
        const std::filesystem::path path = menuDumpPath();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.filename(), "menu.dmp");
        EXPECT_EQ(path.parent_path(), std::filesystem::path(runtimeDirectory().path));
        const auto permissions = std::filesystem::status(path).permissions();
        // Only the owner's read and write bits are set; group and others get nothing.
        EXPECT_EQ(permissions & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    });
}

// A symbolic link put where the file goes is not followed: its target keeps its bytes.
TEST(MenuDefinition, DumpFileNeverWritesThroughASymbolicLink) {
    const std::string target = qvtest::makeScratchDir("menu-link") + "/victim";
    std::ofstream(target, std::ios::binary) << "keep me";
    const std::filesystem::path path = menuDumpPath();
    std::filesystem::remove(path);
    // The link sits exactly where the dump goes and points at a file holding known bytes.
    std::filesystem::create_symlink(target, path);
    EXPECT_TRUE(parseMenuDefinitionWithDump("(File)").ok());
    EXPECT_EQ(fileText(target), "keep me");
    // The path is still a link afterwards, so the dump neither wrote through it nor replaced it.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(path)));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace qv
