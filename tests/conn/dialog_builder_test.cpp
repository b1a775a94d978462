// Tests of the dialog builder: the template bytes at their offsets, the item kinds and
// states as the window layer reads them back, and the refusal of dialogs that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "conn/dialog_builder.h"
#include "conn/menu_definition.h"
#include "pm/dialog_template.h"
#include "shared/byte_order.h"
#include "shared/payload_fields.h"
#include "test_dirs.h"

namespace qv {
namespace {

// One item definition of nine fields.
std::vector<uint8_t> definition(const std::string& children, const std::string& type, const std::string& id,
                                const std::string& data, const std::string& x, const std::string& y,
                                const std::string& w, const std::string& h, const std::string& status) {
    // Fields in the order children, type, id, data, x, y, width, height, status.
    return buildFields({children, type, id, data, x, y, w, h, status});
}

void add(DialogTemplateBuilder& builder, const std::vector<uint8_t>& payload, bool constrain = false) {
    std::vector<uint8_t> received = payload;
    received.push_back(0);  // the receiver's spare NUL
    // The size passed includes that NUL, so the builder is given the payload length plus one.
    builder.addItem(received.data(), received.size(), constrain);
}

// Reads up to the first NUL at the offset.
std::string textAt(const std::vector<uint8_t>& bytes, size_t offset) {
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset));
}

TEST(DialogTemplateBuilder, HeaderAndTextOffsetsFollowTheEvenOffsetRule) {
    DialogTemplateBuilder builder;
    builder.begin();
    const std::vector<uint8_t>& bytes = builder.bytes();
    // begin() always makes a 5600-byte template whose data area starts at 2000.
    ASSERT_EQ(bytes.size(), 5600u);
    EXPECT_EQ(getU16Le(&bytes[0]), 5600);  // total size
    EXPECT_EQ(getU16Le(&bytes[2]), 0);     // type
    EXPECT_EQ(getU16Le(&bytes[4]), 437);   // code page
    // The first item record sits at 14, right after the seven-word header.
    EXPECT_EQ(getU16Le(&bytes[6]), 14);    // first item
    EXPECT_EQ(getU16Le(&bytes[8]), 1);     // status
    EXPECT_EQ(getU16Le(&bytes[10]), 0xFFFF);  // no focus item
    EXPECT_EQ(getU16Le(&bytes[12]), 0);    // no presentation parameters
    EXPECT_EQ(builder.nextDataOffset(), 2000u);

    add(builder, definition("0", "LABEL", "11", "Hello", "1", "2", "3", "4", ""));
    EXPECT_EQ(textAt(bytes, 2000), "Hello");
    EXPECT_EQ(bytes[2005], 0);
    // "Hello" and its NUL take 6 bytes, yet the next data offset is 2008; "Hello!" takes 7 and
    // gives 2016.
    EXPECT_EQ(builder.nextDataOffset(), 2008u);
    // The stored length, 5, leaves out the NUL.
    EXPECT_EQ(getU16Le(&bytes[14 + 8]), 5);      // text length
    EXPECT_EQ(getU16Le(&bytes[14 + 10]), 2000);  // text offset

    add(builder, definition("0", "LABEL", "12", "Hello!", "1", "2", "3", "4", ""));
    EXPECT_EQ(textAt(bytes, 2008), "Hello!");
    EXPECT_EQ(bytes[2014], 0);
    EXPECT_EQ(builder.nextDataOffset(), 2016u);
    // Item records are 30 bytes apart, so the second one starts at 44.
    EXPECT_EQ(getU16Le(&bytes[44 + 10]), 2008);  // the second item record at 14 + 30
    EXPECT_EQ(getU16Le(&bytes[44 + 24]), 12);    // its id
    EXPECT_EQ(builder.itemCount(), 2u);
}

TEST(DialogTemplateBuilder, ItemRecordFieldsAtTheirOffsets) {
    DialogTemplateBuilder builder;
    builder.begin();
    add(builder, definition("1", "DIALOG", "1001", "Title", "5", "6", "200", "100", ""));
    add(builder, definition("0", "BUTTON", "10", "\xFF", "-3", " 7", "\xFF", "12abc", "ENABLED"));
    const std::vector<uint8_t>& bytes = builder.bytes();

    // The dialog: frame flags first (4 bytes, no even rule), then the title.
    EXPECT_EQ(getU32Le(&bytes[2000]), FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON);
    EXPECT_EQ(textAt(bytes, 2004), "Title");
    const uint8_t* dialog = &bytes[14];
    EXPECT_EQ(getU16Le(dialog + 0), 0);     // status
    EXPECT_EQ(getU16Le(dialog + 2), 1);     // children
    EXPECT_EQ(getU16Le(dialog + 4), 0);     // class given by number
    EXPECT_EQ(getU16Le(dialog + 6), WC_FRAME);
    EXPECT_EQ(getU16Le(dialog + 8), 5);
    EXPECT_EQ(getU16Le(dialog + 10), 2004);
    EXPECT_EQ(getU32Le(dialog + 12), WS_VISIBLE | 0x04000000u | 0x80 | 0x08 | 0x02 | 0x01);
    // Coordinates are read back as signed 16-bit values.
    EXPECT_EQ(int16_t(getU16Le(dialog + 16)), 5);
    EXPECT_EQ(int16_t(getU16Le(dialog + 18)), 6);
    EXPECT_EQ(int16_t(getU16Le(dialog + 20)), 200);
    EXPECT_EQ(int16_t(getU16Le(dialog + 22)), 100);
    EXPECT_EQ(getU16Le(dialog + 24), 1001);
    EXPECT_EQ(getU16Le(dialog + 26), 0xFFFF);  // no presentation parameters
    // The frame flags are the dialog's control data at 2000; its text follows them at 2004.
    EXPECT_EQ(getU16Le(dialog + 28), 2000);    // control data: the frame flags

    // The button: an empty text is a NUL with 4 bytes kept; numbers read like atoi.
    const uint8_t* button = &bytes[44];
    EXPECT_EQ(getU16Le(button + 6), WC_BUTTON);
    EXPECT_EQ(getU16Le(button + 8), 0);
    EXPECT_EQ(getU16Le(button + 10), 2012);
    EXPECT_EQ(bytes[2012], 0);
    // The empty button text at 2012 moves the next data offset 4 bytes, to 2016.
    EXPECT_EQ(builder.nextDataOffset(), 2016u);
    EXPECT_EQ(getU32Le(button + 12), WS_VISIBLE | WS_TABSTOP);
    EXPECT_EQ(int16_t(getU16Le(button + 16)), -3);
    EXPECT_EQ(int16_t(getU16Le(button + 18)), 7);
    // The width field, 0xFF, reads as 0, and "12abc" reads as 12.
    EXPECT_EQ(int16_t(getU16Le(button + 20)), 0);
    EXPECT_EQ(int16_t(getU16Le(button + 22)), 12);
    // A button has no control data, so the offset field holds 0xFFFF.
    EXPECT_EQ(getU16Le(button + 28), 0xFFFF);

    // finish() hands back the template and stops building, which building() then reports.
    const FinishedDialog done = builder.finish();
    EXPECT_TRUE(done.refusal.empty()) << done.refusal;
    EXPECT_EQ(done.dialogId, 1001);
    EXPECT_EQ(done.templateBytes.size(), 5600u);
    EXPECT_FALSE(builder.building());
}

// Runs in a scratch directory, which a menu item leaves without "menu.dmp".
class DialogBuilderInScratch : public testing::Test {
protected:
    // Each test runs in a fresh scratch directory, so any file a MENU item writes lands there;
    // TearDown restores the earlier directory.
    void SetUp() override {
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(qvtest::makeScratchDir("builder"));
    }
    void TearDown() override { std::filesystem::current_path(before_); }
    std::filesystem::path before_;
};

// Linear search by id; returns nullptr if no item has that id.
const TemplateItem* findItem(const DialogTemplate& dialog, uint16_t id) {
    for (const TemplateItem& item : dialog.items) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

TEST_F(DialogBuilderInScratch, EveryKindAndStatusReadsBack) {
    DialogTemplateBuilder builder;
    builder.begin();
    const std::vector<std::vector<uint8_t>> items = {
        definition("12", "DIALOG", "1001", "All kinds", "0", "0", "200", "120", "\xFF"),
        definition("0", "MENU", "50", "(File,Edit)", "9", "9", "9", "9", "\xFF"),
        definition("0", "COMBOBOX", "20", "\xFF", "5", "5", "80", "40", "\xFF"),
        definition("0", "BUTTON", "10", "Push", "5", "5", "40", "12", "DISABLED"),
        definition("0", "RADIOBUTTON", "31", "One", "5", "5", "40", "12", "CHECKED"),
        definition("0", "RADIOBUTTON", "32", "Two", "5", "5", "40", "12", "UNCHECKED"),
        definition("0", "CHECKBOX", "33", "Check", "5", "5", "40", "12", "CHECKED"),
        definition("0", "LABEL", "34", "Label", "5", "5", "40", "12", "disabled"),
        definition("0", "FIELD", "35", "Field", "5", "5", "40", "12", "DISABLED"),
        definition("0", "LISTBOX", "36", "\xFF", "5", "5", "40", "12", "\xFF"),
        definition("0", "MLISTBOX", "37", "\xFF", "5", "5", "40", "12", "CHECKED"),
        definition("0", "EDITBOX", "38", "\xFF", "5", "5", "40", "12", "DISABLED"),
        definition("0", "FIELD", "39", "\xFF", "5", "5", "40", "12", "\xFF"),
    };
    // Every item is added with constrain set.
    for (const auto& item : items) add(builder, item, true);
    // A MENU item writes its dump to menuDumpPath(), not to "menu.dmp" in the current directory.
    EXPECT_TRUE(std::filesystem::exists(menuDumpPath()));
    EXPECT_FALSE(std::filesystem::exists("menu.dmp"));
    const FinishedDialog done = builder.finish();
    ASSERT_TRUE(done.refusal.empty()) << done.refusal;

    DialogTemplate dialog;
    ASSERT_TRUE(readDialogTemplate(done.templateBytes, dialog).ok());
    ASSERT_EQ(dialog.items.size(), 13u);

    const TemplateItem& frame = dialog.items[0];
    EXPECT_EQ(frame.windowClass, WC_FRAME);
    EXPECT_EQ(frame.text, "All kinds");
    ASSERT_TRUE(frame.hasFrameFlags);
    // Constrain: no minimize button; the menu item adds the menu flag.
    EXPECT_EQ(frame.frameFlags, FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU);
    EXPECT_EQ(markerNumber(frame), 50);  // menu choices are reported under the menu's id

    const TemplateItem* menu = findItem(dialog, 50);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->windowClass, WC_MENU);
    EXPECT_EQ(menu->style, WS_VISIBLE | MS_ACTIONBAR);
    EXPECT_EQ(menu->x, 0);
    // The menu is laid across the top of the dialog: y is 120 − 10, with the dialog's width of 200
    // and a height of 10, whatever its own definition gave.
    EXPECT_EQ(menu->y, 110);
    EXPECT_EQ(menu->cx, 200);
    EXPECT_EQ(menu->cy, 10);
    EXPECT_TRUE(menu->text.empty());
    // "(File,Edit)" is parsed into a 32-byte menu template.
    ASSERT_EQ(menu->menuTemplate.size(), 32u);

    struct Expect {
        uint16_t id;
        uint16_t windowClass;
        uint32_t style;
        const char* font;
        int marker;
    };
    // An empty font means no font parameter, and a marker of 0 means no marker; a CHECKED radio
    // button or check box gets its own id as its marker.
    const Expect expected[] = {
        {20, WC_COMBOBOX, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, "10.System Monospaced", 0},
        {10, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, "", 0},
        {31, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, "", 31},
        {32, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON, "", 0},
        {33, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, "", 33},
        {34, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_TEXTATTRS, "", 0},  // "disabled": no effect
        {35, WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP | ES_AUTOSCROLL | ES_MARGIN | ES_AUTOSIZE | ES_READONLY, "", 0},
        {36, WC_LISTBOX, WS_VISIBLE | WS_TABSTOP, "10.System Monospaced", 0},
        {37, WC_LISTBOX, WS_VISIBLE | WS_TABSTOP | LS_MULTIPLESEL, "", 37},  // the marker replaces the font
        {38, WC_MLE, WS_VISIBLE | WS_TABSTOP | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | MLS_READONLY,
         "10.System Monospaced", 0},
        {39, WC_ENTRYFIELD, WS_VISIBLE | WS_TABSTOP | ES_AUTOSCROLL | ES_MARGIN | ES_AUTOSIZE, "", 0},
    };
    for (const Expect& e : expected) {
        const TemplateItem* item = findItem(dialog, e.id);
        ASSERT_NE(item, nullptr) << e.id;
        EXPECT_EQ(item->windowClass, e.windowClass) << e.id;
        EXPECT_EQ(item->style, e.style) << e.id;
        EXPECT_EQ(presParamText(*item, PP_FONTNAMESIZE), e.font) << e.id;
        EXPECT_EQ(markerNumber(*item), e.marker) << e.id;
        // Every item's parent is index 0, the dialog.
        EXPECT_EQ(item->parentIndex, 0) << e.id;
    }
    EXPECT_EQ(findItem(dialog, 10)->text, "Push");
    // A data field of 0xFF gives the field an empty text.
    EXPECT_EQ(findItem(dialog, 39)->text, "");
}

TEST_F(DialogBuilderInScratch, MenuThatCannotBeParsedLeavesAnItemWithoutMenu) {
    DialogTemplateBuilder builder;
    builder.begin();
    add(builder, definition("1", "DIALOG", "1001", "T", "0", "0", "200", "120", ""));
    // With a space before "(", the menu cannot be parsed: the dialog keeps its default flags with
    // no marker, and the MENU item stays, with an empty menu template.
    add(builder, definition("0", "MENU", "50", " (File,Edit)", "9", "9", "9", "9", ""));
    const FinishedDialog done = builder.finish();
    ASSERT_TRUE(done.refusal.empty());
    DialogTemplate dialog;
    ASSERT_TRUE(readDialogTemplate(done.templateBytes, dialog).ok());
    EXPECT_EQ(dialog.items[0].frameFlags, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON);
    EXPECT_EQ(markerNumber(dialog.items[0]), 0);
    EXPECT_TRUE(dialog.items[1].menuTemplate.empty());
}

TEST(DialogTemplateBuilder, SixtySixItemsFitTheSixtySeventhIsRefused) {
    // The dialog's children count is set to count − 1, so it always matches the buttons that
    // follow; only the total of 67 items is refused.
    for (const size_t count : {66u, 67u}) {
        DialogTemplateBuilder builder;
        builder.begin();
        add(builder, definition(std::to_string(count - 1), "DIALOG", "1001", "Many", "0", "0", "300", "300", ""));
        for (size_t i = 1; i < count; ++i) {
            add(builder, definition("0", "BUTTON", std::to_string(i), "B" + std::to_string(i), "0", "0", "9", "9", ""));
        }
        const FinishedDialog done = builder.finish();
        // The dialog id comes from the first item and is reported even when the dialog is refused.
        EXPECT_EQ(done.dialogId, 1001);
        if (count == 66) {
            EXPECT_TRUE(done.refusal.empty()) << done.refusal;
            DialogTemplate dialog;
            EXPECT_TRUE(readDialogTemplate(done.templateBytes, dialog).ok());
            EXPECT_EQ(dialog.items.size(), 66u);
        } else {
            EXPECT_FALSE(done.refusal.empty());
            // A refused dialog returns no template bytes.
            EXPECT_TRUE(done.templateBytes.empty());
        }
    }
}

TEST(DialogTemplateBuilder, DataBeyondTheTemplateIsRefused) {
    DialogTemplateBuilder builder;
    builder.begin();
    add(builder, definition("3", "DIALOG", "1001", "Long", "0", "0", "300", "300", ""));
    const std::string text(1500, 'x');
    add(builder, definition("0", "LABEL", "1", text, "0", "0", "9", "9", ""));
    add(builder, definition("0", "LABEL", "2", text, "0", "0", "9", "9", ""));
    // Two 1500-character texts still fit in the data area after 2000, so three items are counted.
    EXPECT_EQ(builder.itemCount(), 3u);
    add(builder, definition("0", "LABEL", "3", text, "0", "0", "9", "9", ""));  // 2000 + 4500 > 5600
    // The third label would run past 5600, so it is dropped, the count stays at 3, and the data
    // offset never passes the template's end.
    EXPECT_EQ(builder.itemCount(), 3u);
    EXPECT_LE(builder.nextDataOffset(), 5600u);
    const FinishedDialog done = builder.finish();
    // Even with that item dropped, finish() still refuses the dialog.
    EXPECT_FALSE(done.refusal.empty());
    EXPECT_TRUE(done.templateBytes.empty());
    EXPECT_EQ(done.dialogId, 1001);
}

TEST(DialogTemplateBuilder, BadDefinitionsAreRefusedOrIgnored) {
    // An unknown TYPE refuses the whole dialog.
    {
        DialogTemplateBuilder builder;
        builder.begin();
        add(builder, definition("1", "DIALOG", "1001", "T", "0", "0", "9", "9", ""));
        add(builder, definition("0", "SLIDER", "5", "T", "0", "0", "9", "9", ""));
        const FinishedDialog done = builder.finish();
        // The refusal names the unknown type.
        EXPECT_NE(done.refusal.find("SLIDER"), std::string::npos);
        EXPECT_TRUE(done.templateBytes.empty());
    }
    // Fewer than nine fields: the definition is ignored; the dialog's count then asks
    // for an item that never came, so the dialog is refused rather than read past.
    {
        DialogTemplateBuilder builder;
        builder.begin();
        add(builder, definition("1", "DIALOG", "1001", "T", "0", "0", "9", "9", ""));
        // Only eight fields, so the definition is ignored.
        add(builder, buildFields({"0", "BUTTON", "5", "T", "0", "0", "9", "9"}));
        EXPECT_EQ(builder.itemCount(), 1u);
        EXPECT_FALSE(builder.finish().refusal.empty());
    }
    // Items without MSG_DLG_BEGIN, or after the dialog was shown, change nothing.
    {
        DialogTemplateBuilder builder;
        // No begin() has been called, so the item is ignored.
        add(builder, definition("0", "DIALOG", "1001", "T", "0", "0", "9", "9", ""));
        EXPECT_EQ(builder.itemCount(), 0u);
        EXPECT_TRUE(builder.finish().templateBytes.empty());
        builder.begin();
        add(builder, definition("0", "DIALOG", "1001", "T", "0", "0", "9", "9", ""));
        EXPECT_FALSE(builder.finish().templateBytes.empty());
        // After finish(), items are ignored until the next begin().
        add(builder, definition("0", "DIALOG", "1002", "T", "0", "0", "9", "9", ""));
        EXPECT_TRUE(builder.finish().templateBytes.empty());
    }
    // A DIALOG inside a dialog's definition refuses the whole dialog, wherever it comes
    // and whatever it holds: nothing of it is dropped silently.
    for (const size_t at : {1u, 2u}) {
        DialogTemplateBuilder builder;
        builder.begin();
        std::vector<std::vector<uint8_t>> items = {
            definition("2", "DIALOG", "1001", "Owner", "0", "0", "200", "100", ""),
            definition("0", "BUTTON", "10", "OK", "0", "0", "40", "12", ""),
        };
        // At 1 the nested DIALOG comes right after the owner; at 2 it comes after the owner's
        // first button.
        items.insert(items.begin() + long(at), definition("1", "DIALOG", "1002", "Sub", "0", "0", "90", "50", ""));
        items.push_back(definition("0", "BUTTON", "11", "Sub OK", "0", "0", "40", "12", ""));
        for (const auto& item : items) add(builder, item, false);
        const FinishedDialog done = builder.finish();
        // The refusal names the nested DIALOG, and the dialog id is still the owner's, 1001.
        EXPECT_NE(done.refusal.find("DIALOG item inside"), std::string::npos) << at << ": " << done.refusal;
        EXPECT_TRUE(done.templateBytes.empty());
        EXPECT_EQ(done.dialogId, 1001);
    }
    // The first item must be the dialog.
    {
        DialogTemplateBuilder builder;
        builder.begin();
        // A BUTTON as the first item makes the whole dialog refused.
        add(builder, definition("0", "BUTTON", "5", "T", "0", "0", "9", "9", ""));
        EXPECT_FALSE(builder.finish().refusal.empty());
    }
    // A new MSG_DLG_BEGIN abandons the template under construction.
    {
        DialogTemplateBuilder builder;
        builder.begin();
        add(builder, definition("0", "DIALOG", "1001", "T", "0", "0", "9", "9", ""));
        // A second begin() sets the item count back to 0 and the data offset back to 2000.
        builder.begin();
        EXPECT_EQ(builder.itemCount(), 0u);
        EXPECT_EQ(builder.nextDataOffset(), 2000u);
    }
}

}  // namespace
}  // namespace qv
