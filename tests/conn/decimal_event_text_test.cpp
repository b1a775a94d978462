// Tests of the event texts built from words and numbers.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "conn/decimal_text.h"
#include "conn/event_text.h"

namespace qv {
namespace {

TEST(EventText, CheckStatesAndMenuChoices) {
    // Two values have names; any other, as 2 shows, reads "UNKNOWN".
    EXPECT_EQ(checkStateText(0), "UNCHECKED");
    EXPECT_EQ(checkStateText(1), "CHECKED");
    EXPECT_EQ(checkStateText(2), "UNKNOWN");
    EXPECT_EQ(menuSelectText(2), "MENUSELECT 2");
}

TEST(EventText, SelectionListsOneBasedNumbersInAscendingOrder) {
    const std::vector<int> firstAndThird = {0, 2};
    EXPECT_EQ(selectionText(false, firstAndThird), "ITEMSELECTED 1 3");
    EXPECT_EQ(selectionText(true, std::vector<int>{1}), "ITEMSELECTED_ENTER 2");
    EXPECT_EQ(selectionText(false, std::vector<int>{}), "ITEMSELECTED");
    // Indexes are read in order and the text ends at the first one not above the one before it, so
    // 2 and 7 after 4 are left out.
    EXPECT_EQ(selectionText(false, std::vector<int>{4, 2, 7}), "ITEMSELECTED 5");
    // INT_MAX gives 2147483648, so one is added without overflowing int.
    EXPECT_EQ(selectionText(false, std::vector<int>{0, INT_MAX}), "ITEMSELECTED 1 2147483648");
}

TEST(EventText, SelectionStopsGrowingAtFiveHundredCharacters) {
    std::vector<int> all;
    for (int i = 0; i < 1000; ++i) all.push_back(i);
    const std::string text = selectionText(false, all);
    EXPECT_GE(text.size(), 500u);
    EXPECT_LT(text.size(), 512u);
    // The text holds whole numbers from 1 upwards: the last one is complete.
    const size_t lastSpace = text.rfind(' ');
    const int last = readDecimal(text.substr(lastSpace + 1));
    std::string expected = "ITEMSELECTED";
    for (int n = 1; n <= last; ++n) expected += " " + std::to_string(n);
    EXPECT_EQ(text, expected);
    // Without its last number the text is under 500, so the length is checked before each number
    // is added, and the last number can take the text past 500.
    EXPECT_LT(expected.size() - (std::to_string(last).size() + 1), 500u);
}

TEST(DecimalText, ReadsLikeTheClientWritesNumbers) {
    EXPECT_EQ(readDecimal("1001"), 1001);
    // Leading spaces are skipped and reading stops at the first character that is not a digit.
    EXPECT_EQ(readDecimal("  -12x"), -12);
    EXPECT_EQ(readDecimal("+7"), 7);
    EXPECT_EQ(readDecimal(""), 0);
    EXPECT_EQ(readDecimal("\xFF"), 0);
    // Values out of range clamp to the int limits.
    EXPECT_EQ(readDecimal("99999999999999999999"), 2147483647);
    EXPECT_EQ(readDecimal("-99999999999999999999"), -2147483647 - 1);
    // readDecimal16 keeps the low 16 bits: 65537 gives 1 and −1 gives 65535.
    EXPECT_EQ(readDecimal16("65537"), 1);
    EXPECT_EQ(readDecimal16("-1"), 65535);
}

}  // namespace
}  // namespace qv
