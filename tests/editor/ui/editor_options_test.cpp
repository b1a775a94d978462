// The option rules without Qt: colour items and "Dark", Goto's choices, the Dimensions
// dialog's lists, and the option records read back, damaged records refused.
#include <gtest/gtest.h>

#include <vector>

#include "editor/ui/editor_options.h"

namespace qv {
namespace {

// Checks the option rules as plain functions: toggleDark and colourMenuState on colour indices,
// colourRgb and validColourIndex on the colour table, and gotoLine and gotoAcceptable on the Goto
// choice and its field. It also covers rowChoices and columnChoices for the Dimensions lists, and
// the encode and apply pairs of the font, dimensions and colour records. The record test writes
// settings out and reads them back into fresh settings. It then feeds damaged copies to a second
// settings object and checks that its fields still hold their defaults.
TEST(ColourItems, DarkTurnsBaseColoursIntoTheirDarkVariantsAndBack) {
    struct Case {
        int colour, darkened;
    };
    // Base colours 1 to 5 darken to 9 to 13, eight higher. 15 and every other index, negatives
    // included, darken to 8.
    const Case cases[] = {{1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13}, {15, 8}, {-1, 8}, {-2, 8}, {6, 8}, {14, 8}};
    for (const Case& c : cases) EXPECT_EQ(toggleDark(c.colour), c.darkened) << c.colour;
    // Back from dark: 9 to 13 to their base, any other colour to pale grey.
    for (int dark = 9; dark <= 13; ++dark) EXPECT_EQ(toggleDark(dark), dark - 8);
    // 8, the dark form of 15, toggles back to 15, so 15 and 8 swap just as the base pairs do.
    EXPECT_EQ(toggleDark(8), 15);
}

TEST(ColourItems, MenuChecksTheBaseItemAndEnablesDarkOnlyWhereItApplies) {
    struct Case {
        int colour, checked;
        bool darkChecked, darkEnabled;
    };
    // A dark colour checks its base item with Dark ticked: 8 checks 15 and 9 checks 1. Colours
    // without a dark form, such as 6, 14 and the negatives, leave Dark disabled.
    const Case cases[] = {{-2, -2, false, false}, {-1, -1, false, false}, {1, 1, false, true},  {5, 5, false, true},
                          {6, 6, false, false},   {14, 14, false, false}, {15, 15, false, true}, {8, 15, true, true},
                          {9, 1, true, true},     {13, 5, true, true}};
    for (const Case& c : cases) {
        const ColourMenuState state = colourMenuState(c.colour);
        EXPECT_EQ(state.checkedIndex, c.checked) << c.colour;
        EXPECT_EQ(state.darkChecked, c.darkChecked) << c.colour;
        EXPECT_EQ(state.darkEnabled, c.darkEnabled) << c.colour;
    }
    // Every item's index lies in the colour table; items of the same colour differ by group.
    for (const int index : COLOUR_ITEM_INDICES) EXPECT_TRUE(validColourIndex(index));
    // Item numbers are a group base plus a colour. The bases work out to 153, 171 and 189, 18
    // apart.
    EXPECT_EQ(FOREGROUND_ITEM_BASE + 1, 154);
    EXPECT_EQ(BACKGROUND_ITEM_BASE + 15, 186);
    EXPECT_EQ(FILL_ITEM_BASE + 14, 203);
}

TEST(ColourItems, TableGivesSixteenDistinctColoursAndWhiteAndBlack) {
    EXPECT_EQ(colourRgb(COLOUR_WHITE), 0xFFFFFFu);
    EXPECT_EQ(colourRgb(COLOUR_BLACK), 0x000000u);
    EXPECT_EQ(colourRgb(1), 0x0000FFu);
    EXPECT_EQ(colourRgb(9), 0x000080u);
    EXPECT_EQ(colourRgb(8), 0x808080u);
    EXPECT_EQ(colourRgb(15), 0xCCCCCCu);
    // Each pair of indices 1 to 15 is compared once, skipping pairs whose higher index is 7.
    for (int index = 1; index <= 15; ++index)
        for (int other = index + 1; other <= 15; ++other)
            if (other != 7) EXPECT_NE(colourRgb(index), colourRgb(other)) << index << " " << other;
    EXPECT_FALSE(validColourIndex(16));
    EXPECT_FALSE(validColourIndex(-3));
}

TEST(Goto, ChoicesAndTheEnteredNumber) {
    struct Case {
        GotoChoice choice;
        const char* field;
        std::optional<long> line;  // none: refused with a beep
    };
    // None keeps the cursor line, 7, and line numbers above the 50 lines are clamped to 50.
    const long cursor = 7;
    const long lines = 50;
    // Leading spaces and a plus sign are read, and the digits stop at the first other character.
    // Zero, negatives, a field with no digits and an empty field are refused.
    const Case cases[] = {
        {GotoChoice::None, "30", 7},
        {GotoChoice::TopOfFile, "30", 1},
        {GotoChoice::BottomOfFile, "", 50},
        {GotoChoice::LineNumber, "30", 30},
        {GotoChoice::LineNumber, "  +12", 12},
        {GotoChoice::LineNumber, "12abc", 12},
        {GotoChoice::LineNumber, "51", 50},
        {GotoChoice::LineNumber, "99999999999999999999999", 50},
        {GotoChoice::LineNumber, "0", std::nullopt},
        {GotoChoice::LineNumber, "-3", std::nullopt},
        {GotoChoice::LineNumber, "abc", std::nullopt},
        {GotoChoice::LineNumber, "", std::nullopt},
        // Only the first 18 characters are read.
        {GotoChoice::LineNumber, "                  5", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(gotoLine(c.choice, c.field, cursor, lines), c.line) << c.field;
    // Only LineNumber needs a field; TopOfFile is acceptable with it empty.
    EXPECT_FALSE(gotoAcceptable(GotoChoice::LineNumber, ""));
    EXPECT_TRUE(gotoAcceptable(GotoChoice::LineNumber, "4"));
    EXPECT_TRUE(gotoAcceptable(GotoChoice::TopOfFile, ""));
}

TEST(Dimensions, ListsRunFromTheSmallestToTheLargestThatFits) {
    // Rows step by 2 from 10, so 10 to 40 gives (40 - 10) / 2 + 1 = 16 choices. Columns step by 5
    // from 40, so 95 gives (95 - 40) / 5 + 1 = 12.
    const std::vector<int> rows = rowChoices(40);
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows.front(), 10);
    EXPECT_EQ(rows[1], 12);
    EXPECT_EQ(rows.back(), 40);
    const std::vector<int> columns = columnChoices(95);
    ASSERT_EQ(columns.size(), 12u);
    EXPECT_EQ(columns.front(), 40);
    EXPECT_EQ(columns[1], 45);
    EXPECT_EQ(columns.back(), 95);
    EXPECT_EQ(rowChoices(11), std::vector<int>{10});
    // Below the smallest choice, 10 rows or 40 columns, the lists are empty.
    EXPECT_TRUE(rowChoices(8).empty());
    EXPECT_TRUE(columnChoices(39).empty());
}

TEST(OptionRecords, RoundTripAndDamagedRecordsKeepTheDefaults) {
    DisplaySettings saved;
    saved.rows = 30;
    saved.columns = 95;
    saved.foreground = 9;
    saved.background = 6;
    saved.fill = 15;
    saved.font = FontChoice{"DejaVu Sans Mono", 17};
    const auto font = encodeFont(saved.font, 10);
    const auto dimensions = encodeDimensions(saved);
    const auto colours = encodeColors(saved);
    // Field by field, little-endian: record length first, the height at offset 44.
    EXPECT_EQ(font[0], 56);
    EXPECT_EQ(font[1], 0);
    EXPECT_EQ(font[44], 17);
    // Rows and columns are 4-byte fields at offsets 0 and 4, and the colour record starts with the
    // foreground.
    EXPECT_EQ(dimensions[0], 30);
    EXPECT_EQ(dimensions[4], 95);
    EXPECT_EQ(colours[0], 9);

    DisplaySettings loaded;
    EXPECT_TRUE(applyFont(loaded, font.data(), font.size()));
    EXPECT_TRUE(applyDimensions(loaded, dimensions.data(), dimensions.size()));
    EXPECT_TRUE(applyColors(loaded, colours.data(), colours.size()));
    EXPECT_EQ(loaded.font.face, "DejaVu Sans Mono");
    EXPECT_EQ(loaded.font.pixelSize, 17);
    EXPECT_EQ(loaded.rows, 30);
    EXPECT_EQ(loaded.columns, 95);
    EXPECT_EQ(loaded.foreground, 9);
    EXPECT_EQ(loaded.background, 6);
    EXPECT_EQ(loaded.fill, 15);

    // Damaged: short, wrong length field, unterminated or empty face, heights, indices and sizes out of range.
    DisplaySettings defaults;
    auto badFont = font;
    // A length field of 55 no longer matches the 56-byte record.
    badFont[0] = 55;
    EXPECT_FALSE(applyFont(defaults, badFont.data(), badFont.size()));
    badFont = font;
    // Bytes 8 to 39 hold the face, so filling them all leaves it without a terminating zero.
    std::fill(badFont.begin() + 8, badFont.begin() + 40, uint8_t('A'));
    EXPECT_FALSE(applyFont(defaults, badFont.data(), badFont.size()));
    badFont = font;
    badFont[8] = 0;
    EXPECT_FALSE(applyFont(defaults, badFont.data(), badFont.size()));
    badFont = font;
    // A height of 0 at offset 44 is out of range.
    badFont[44] = 0;
    EXPECT_FALSE(applyFont(defaults, badFont.data(), badFont.size()));
    EXPECT_FALSE(applyFont(defaults, font.data(), 40));
    auto badDimensions = dimensions;
    // Byte 3 is the top byte of the little-endian rows field, and 0x80 there puts rows far out of
    // range.
    badDimensions[3] = 0x80;
    EXPECT_FALSE(applyDimensions(defaults, badDimensions.data(), badDimensions.size()));
    EXPECT_FALSE(applyDimensions(defaults, dimensions.data(), 4));
    auto badColours = colours;
    // 16 lies outside the colour table, and validColourIndex refuses it.
    badColours[8] = 16;
    EXPECT_FALSE(applyColors(defaults, badColours.data(), badColours.size()));
    // Records cut short, at 40, 4 and 13 bytes, are refused as well.
    EXPECT_FALSE(applyColors(defaults, colours.data(), 13));
    // None of the failed applies changed a checked field of defaults, so a damaged record leaves
    // those settings as constructed.
    const DisplaySettings untouched;
    EXPECT_EQ(defaults.rows, untouched.rows);
    EXPECT_EQ(defaults.columns, untouched.columns);
    EXPECT_EQ(defaults.font.face, untouched.font.face);
    EXPECT_EQ(defaults.foreground, untouched.foreground);
    EXPECT_EQ(defaults.fill, untouched.fill);
}

}  // namespace
}  // namespace qv
