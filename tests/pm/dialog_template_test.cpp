// Tests of the dialog template layout: writers at their byte offsets, the reader's
// round trip of every kind of item, and refusal of templates that point outside.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pm/dialog_template.h"
#include "shared/byte_order.h"

namespace qv {
namespace {

// Views the string's bytes without copying; withNul adds the zero that c_str guarantees, so "1004"
// gives five bytes.
std::span<const uint8_t> bytesOf(const std::string& text, bool withNul) {
    return {reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + (withNul ? 1 : 0)};
}

// A small template: a dialog (frame flags), a button with a text, a list box with the
// font parameter, a check box with a marker, and a menu with its menu bytes.
struct SampleTemplate {
    // The buffer is zero-filled, so unwritten fields and padding read as zero; the five item
    // records at the front end before byte 300, where the data area begins.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(600, 0);
    // Next free byte of the data area; each placing helper returns where it wrote and moves this
    // past it.
    size_t data = 300;

    size_t place(std::span<const uint8_t> piece) {
        const size_t at = data;
        std::memcpy(bytes.data() + at, piece.data(), piece.size());
        // Advances past the piece and one or two more zero bytes: "Title" with its zero is 6 bytes
        // and moves 8, "~Press" with its zero is 7 and also moves 8.
        data += piece.size() + 2 - (piece.size() % 2);
        return at;
    }
    size_t placeParam(uint32_t id, const std::string& value) {
        const size_t at = data;
        EXPECT_TRUE(writePresParamBlock(bytes, at, id, bytesOf(value, true)));
        // A block holds 12 bytes before its value, so "1005" with its zero takes 17 bytes and the
        // next piece starts 19 bytes on.
        data += presParamBlockSize(value.size() + 1) + 2;
        return at;
    }
    void item(size_t n, DialogItemRecord record) {
        // Record n sits directly after the header and the n records before it.
        ASSERT_TRUE(writeDialogItem(bytes, DIALOG_HEADER_SIZE + n * DIALOG_ITEM_SIZE, record));
    }

    SampleTemplate() {
        DialogTemplateHeader header;
        // The total covers the whole 600-byte buffer, so every offset the sample uses lies inside
        // it.
        header.totalSize = uint16_t(bytes.size());
        EXPECT_TRUE(writeDialogHeader(bytes, header));

        DialogItemRecord dialog;
        // Counts the four items that follow as its direct children.
        dialog.childCount = 4;
        dialog.classNameOffset = WC_FRAME;
        dialog.style = WS_VISIBLE | WS_SAVEBITS | FS_DLGBORDER;
        dialog.id = 1001;
        dialog.cx = 200;
        dialog.cy = 100;
        const std::string title = "Title";
        dialog.textLength = uint16_t(title.size());
        dialog.textOffset = uint16_t(place(bytesOf(title, true)));
        // The frame flags are a 32-bit value written straight into the data area rather than
        // through place.
        dialog.controlDataOffset = uint16_t(data);
        putU32Le(bytes.data() + data, FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU);
        data += 4;
        dialog.presParamsOffset = uint16_t(placeParam(PP_MARKER, "1005"));
        item(0, dialog);

        DialogItemRecord button;
        button.classNameOffset = WC_BUTTON;
        button.style = WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON;
        button.x = 10;
        button.y = -5;
        button.cx = 40;
        button.cy = 12;
        button.id = 1002;
        const std::string label = "~Press";
        button.textLength = uint16_t(label.size());
        button.textOffset = uint16_t(place(bytesOf(label, true)));
        item(1, button);

        DialogItemRecord list;
        list.classNameOffset = WC_LISTBOX;
        list.style = WS_VISIBLE | WS_TABSTOP | LS_MULTIPLESEL;
        list.id = 1003;
        // Points at four zero bytes with a zero text length, so the list box reads back with an
        // empty text.
        list.textOffset = uint16_t(data);
        data += 4;
        list.presParamsOffset = uint16_t(placeParam(PP_FONTNAMESIZE, "10.System Monospaced"));
        item(2, list);

        DialogItemRecord check;
        check.classNameOffset = WC_BUTTON;
        check.style = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
        check.id = 1004;
        check.presParamsOffset = uint16_t(placeParam(PP_MARKER, "1004"));
        item(3, check);

        // "(File)": one text item with id 1.
        const std::vector<uint8_t> menuBytes = {21, 0, 0, 0, 0xB5, 1, 4, 0, 1, 0, 1, 0, 0, 0,
                                                1, 0, 'F', 'i', 'l', 'e', 0};
        DialogItemRecord menu;
        menu.classNameOffset = WC_MENU;
        menu.style = WS_VISIBLE | MS_ACTIONBAR;
        menu.id = 1005;
        menu.controlDataOffset = uint16_t(place(menuBytes));
        item(4, menu);
    }
};

TEST(DialogTemplate, HeaderAndItemAreWrittenFieldByFieldLittleEndian) {
    std::vector<uint8_t> buffer(64, 0xAA);
    DialogTemplateHeader header;
    header.totalSize = 5600;
    ASSERT_TRUE(writeDialogHeader(buffer, header));
    // 5600 is 0x15E0, stored low byte first; the remaining bytes are what a default header writes.
    const std::vector<uint8_t> expectedHeader = {0xE0, 0x15, 0, 0, 0xB5, 0x01, 14, 0, 1, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 14), expectedHeader);

    DialogItemRecord item;
    item.status = 0x0102;
    item.childCount = 3;
    item.classNameLength = 0;
    item.classNameOffset = WC_ENTRYFIELD;
    item.textLength = 5;
    item.textOffset = 2000;
    item.style = 0x80020204;
    item.x = -2;
    item.y = 20;
    item.cx = 100;
    item.cy = 8;
    item.id = 1002;
    ASSERT_TRUE(writeDialogItem(buffer, 14, item));
    // Fields are little-endian in declaration order: status 0x0102 as 02 01, text offset 2000 as
    // D0 07, style 0x80020204 as 04 02 02 80, x -2 as FE FF and id 1002 as EA 03, 30 bytes in all.
    const std::vector<uint8_t> expectedItem = {0x02, 0x01, 3, 0, 0, 0, 6, 0, 5, 0, 0xD0, 0x07, 0x04, 0x02, 0x02,
                                               0x80, 0xFE, 0xFF, 20, 0, 100, 0, 8, 0, 0xEA, 0x03, 0xFF, 0xFF,
                                               0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 14, buffer.begin() + 44), expectedItem);
    // The record ends at byte 44, 30 bytes after it began.
    EXPECT_EQ(buffer[44], 0xAA) << "nothing written past the record";

    DialogItemRecord back;
    ASSERT_TRUE(readDialogItem(buffer, 14, back));
    EXPECT_EQ(back.x, -2);
    EXPECT_EQ(back.style, 0x80020204u);
    EXPECT_EQ(back.id, 1002);
}

TEST(DialogTemplate, PresParamBlockLayout) {
    std::vector<uint8_t> buffer(40, 0xAA);
    const std::string value = "1004";
    ASSERT_TRUE(writePresParamBlock(buffer, 2, PP_MARKER, bytesOf(value, true)));
    // A 17-byte block: a 32-bit field of 13, the 17 bytes less its own four; the 32-bit id; the
    // 32-bit value length 5; then the value with its zero.
    const std::vector<uint8_t> expected = {13, 0, 0, 0, 0x00, 0x80, 0, 0, 5, 0, 0, 0, '1', '0', '0', '4', 0};
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 2, buffer.begin() + 19), expected);
    EXPECT_EQ(buffer[19], 0xAA);
    EXPECT_EQ(presParamBlockSize(5), 17u);
}

TEST(DialogTemplate, WritersRefuseWhatDoesNotFit) {
    std::vector<uint8_t> buffer(40, 0xAA);
    // A header needs 14 bytes, so 13 are refused.
    EXPECT_FALSE(writeDialogHeader(std::span<uint8_t>(buffer).first(13), DialogTemplateHeader{}));
    // A 30-byte record at offset 11 would end at 41 in a 40-byte buffer, while at 10 it ends
    // exactly at 40.
    EXPECT_FALSE(writeDialogItem(buffer, 11, DialogItemRecord{}));
    EXPECT_TRUE(writeDialogItem(buffer, 10, DialogItemRecord{}));
    const std::string value = "10.System Monospaced";
    // The 21-byte value makes a 33-byte block, which from offset 10 overruns the buffer by three
    // bytes.
    EXPECT_FALSE(writePresParamBlock(buffer, 10, PP_FONTNAMESIZE, bytesOf(value, true)));
    // The largest size_t offset is refused as well; adding the record size to it would wrap
    // around.
    EXPECT_FALSE(writeDialogItem(buffer, size_t(-1), DialogItemRecord{}));
}

TEST(DialogTemplate, ReadsEveryItemWithItsReferences) {
    SampleTemplate sample;
    DialogTemplate dialog;
    const Status status = readDialogTemplate(sample.bytes, dialog);
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(dialog.header.totalSize, 600);
    EXPECT_EQ(dialog.header.focusItem, -1);
    ASSERT_EQ(dialog.items.size(), 5u);

    const TemplateItem& frame = dialog.items[0];
    // The first item is the root and has no parent; its child count of 4 makes the four items
    // after it its children.
    EXPECT_EQ(frame.parentIndex, -1);
    EXPECT_EQ(frame.windowClass, WC_FRAME);
    EXPECT_EQ(frame.text, "Title");
    EXPECT_TRUE(frame.hasFrameFlags);
    EXPECT_EQ(frame.frameFlags, FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU);
    // The marker text "1005" is read back as a number.
    EXPECT_EQ(markerNumber(frame), 1005);
    EXPECT_EQ(frame.cx, 200);

    const TemplateItem& button = dialog.items[1];
    EXPECT_EQ(button.parentIndex, 0);
    EXPECT_EQ(button.text, "~Press");
    EXPECT_EQ(button.x, 10);
    EXPECT_EQ(button.y, -5);
    EXPECT_EQ(button.style & WS_DISABLED, WS_DISABLED);
    // With no marker parameter the number is 0.
    EXPECT_EQ(markerNumber(button), 0);

    const TemplateItem& list = dialog.items[2];
    EXPECT_EQ(list.text, "");
    EXPECT_EQ(presParamText(list, PP_FONTNAMESIZE), "10.System Monospaced");
    FontSpec font;
    ASSERT_TRUE(parseFontNameSize(presParamText(list, PP_FONTNAMESIZE), font));
    EXPECT_EQ(font.points, 10);
    EXPECT_EQ(font.faceName, "System Monospaced");

    EXPECT_EQ(markerNumber(dialog.items[3]), 1004);

    const TemplateItem& menu = dialog.items[4];
    EXPECT_EQ(menu.parentIndex, 0);
    EXPECT_EQ(menu.windowClass, WC_MENU);
    // The menu bytes are copied whole, 21 of them, with the text starting at index 16.
    EXPECT_EQ(menu.menuTemplate.size(), 21u);
    EXPECT_EQ(menu.menuTemplate[16], 'F');
}

TEST(DialogTemplate, NestedChildCountsGiveParents) {
    SampleTemplate sample;
    // The dialog has 3 children; the first (button) has one child of its own.
    DialogItemRecord record;
    ASSERT_TRUE(readDialogItem(sample.bytes, DIALOG_HEADER_SIZE, record));
    // Child counts give direct children in record order: the root takes 3, and because the button
    // takes 1, the list box after it belongs to the button, after which the check box and menu
    // fall back to the root.
    record.childCount = 3;
    sample.item(0, record);
    ASSERT_TRUE(readDialogItem(sample.bytes, DIALOG_HEADER_SIZE + DIALOG_ITEM_SIZE, record));
    record.childCount = 1;
    sample.item(1, record);
    DialogTemplate dialog;
    ASSERT_TRUE(readDialogTemplate(sample.bytes, dialog).ok());
    ASSERT_EQ(dialog.items.size(), 5u);
    EXPECT_EQ(dialog.items[1].parentIndex, 0);
    EXPECT_EQ(dialog.items[2].parentIndex, 1);
    EXPECT_EQ(dialog.items[3].parentIndex, 0);
    EXPECT_EQ(dialog.items[4].parentIndex, 0);
}

// Each case damages one field of the sample so that it points outside the template.
struct Damage {
    const char* what;
    size_t offset;  // byte offset of a 16-bit field, or of a 32-bit field when wide
    uint32_t value;
    bool wide;
};

TEST(DialogTemplate, RefusesTemplatesThatPointOutside) {
    // Records are 30 bytes each from byte 14, so item1 starts at 44, item2 at 74 and item4 at 134.
    const size_t item1 = DIALOG_HEADER_SIZE + DIALOG_ITEM_SIZE;
    const size_t item2 = item1 + DIALOG_ITEM_SIZE;
    const size_t item4 = item2 + 2 * DIALOG_ITEM_SIZE;
    SampleTemplate reference;
    DialogItemRecord list;
    ASSERT_TRUE(readDialogItem(reference.bytes, item2, list));
    DialogItemRecord menu;
    ASSERT_TRUE(readDialogItem(reference.bytes, item4, menu));
    // Offsets follow the record layout: +2 is the child count, +4 the class name length, +8 the
    // text length, +10 the text offset, +26 the presentation-parameter offset, +28 the control
    // data; header byte 6 holds the first item's offset, and a block's value length sits 8 bytes
    // into it.
    const Damage cases[] = {
        {"total size beyond the buffer", 0, 601, false},
        {"total size below the header", 0, 10, false},
        {"first item outside", 6, 590, false},
        {"more children than items fit", DIALOG_HEADER_SIZE + 2, 60000, false},
        {"text beyond the end", item1 + 10, 598, false},
        {"text length beyond the end", item1 + 8, 400, false},
        {"class name beyond the end", item1 + 4, 0xFFFF, false},
        {"presentation parameters beyond the end", item1 + 26, 598, false},
        {"presentation parameter count beyond the end", list.presParamsOffset, 1000, true},
        {"presentation parameter value beyond its block", list.presParamsOffset + 8u, 22, true},
        {"menu size beyond the end", menu.controlDataOffset, 1000, true},
        {"frame flags beyond the end", DIALOG_HEADER_SIZE + 28, 598, false},
    };
    for (const Damage& damage : cases) {
        // A fresh sample for each case, so only the one field is damaged.
        SampleTemplate sample;
        if (damage.wide) {
            putU32Le(sample.bytes.data() + damage.offset, damage.value);
        } else {
            putU16Le(sample.bytes.data() + damage.offset, uint16_t(damage.value));
        }
        DialogTemplate dialog;
        // A stale item placed first checks that a refused read leaves the item list empty, neither
        // partly filled nor untouched.
        dialog.items.resize(1);
        const Status status = readDialogTemplate(sample.bytes, dialog);
        EXPECT_FALSE(status.ok()) << damage.what;
        EXPECT_FALSE(status.message.empty()) << damage.what;
        EXPECT_TRUE(dialog.items.empty()) << damage.what;
    }
}

TEST(DialogTemplate, RefusesBufferShorterThanHeader) {
    const std::vector<uint8_t> tiny(13, 0);
    DialogTemplate dialog;
    EXPECT_FALSE(readDialogTemplate(tiny, dialog).ok());
    // An empty buffer is refused like a 13-byte one.
    EXPECT_FALSE(readDialogTemplate({}, dialog).ok());
}

TEST(DialogTemplate, MarkerAndFontParsing) {
    struct Case {
        std::string marker;
        int number;
    };
    // Only leading digits count, at most eight of them: "123456789" yields 12345678, "42x" yields
    // 42, and text with no leading digit yields 0.
    const Case markers[] = {{"1004", 1004}, {"0", 0}, {"", 0}, {"abc", 0}, {"123456789", 12345678}, {"42x", 42}};
    for (const Case& c : markers) {
        TemplateItem item;
        PresParam param;
        param.id = PP_MARKER;
        param.value.assign(c.marker.begin(), c.marker.end());
        // Parameter values carry their terminating zero, as the writer stores them.
        param.value.push_back(0);
        item.presParams.push_back(param);
        EXPECT_EQ(markerNumber(item), c.number) << c.marker;
    }
    FontSpec font;
    EXPECT_TRUE(parseFontNameSize("8.Helv", font));
    EXPECT_EQ(font.points, 8);
    EXPECT_EQ(font.faceName, "Helv");
    // A size must be a nonzero number, followed by a dot and a non-empty face name.
    for (const char* bad : {"", "System", ".System", "10.", "x0.System", "0.System"}) {
        EXPECT_FALSE(parseFontNameSize(bad, font)) << bad;
    }
}

}  // namespace
}  // namespace qv
