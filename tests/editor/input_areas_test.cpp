// The editor window's input areas without Qt: where Esc leads in each mode, the command
// line's prompt and indicator, its text editing (a character a column) and offset, the
// command history ring, and the prefix area's cursor and pending line-command table.
#include <gtest/gtest.h>

#include "editor/command_entry.h"
#include "editor/input_focus.h"
#include "editor/prefix_area.h"
#include "typed_text.h"

namespace qv {
namespace {

// One Esc press: the area holding focus, the window mode, whether line numbers are shown and
// whether insert mode is on, with the step expected back, the area to go to and a flag set in the
// row that leaves insert mode.
struct EscapeCase {
    const char* name;
    FocusArea from;
    WindowMode mode;
    bool lineNumbers;
    bool insertMode;
    EscapeStep expected;
};

class EscapeTable : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTable, Leads) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escapeFrom(c.from, c.mode, c.lineNumbers, c.insertMode), c.expected);
}

constexpr auto TEXT = FocusArea::Text;
constexpr auto PREFIX = FocusArea::Prefix;
constexpr auto COMMAND = FocusArea::CommandLine;

// In plain mode Esc keeps to the text, taking a prefix focus back there too. In line-command mode
// it goes from the text to the prefix area when line numbers are shown and otherwise to the
// command line, from the prefix to the command line, and from the command line to the text. With
// the insert indicator, Esc in the text first leaves insert mode and stays, in overtype goes to
// the command line, and from there returns to the text.
INSTANTIATE_TEST_SUITE_P(
    EditorInputFocus, EscapeTable,
    testing::Values(EscapeCase{"PlainTextStays", TEXT, WindowMode::Plain, true, true, {TEXT, false}},
                    EscapeCase{"LineCommandsWithNumbersToPrefix", TEXT, WindowMode::LineCommand, true, false,
                               {PREFIX, false}},
                    EscapeCase{"LineCommandsWithoutNumbersToCommand", TEXT, WindowMode::LineCommand, false, true,
                               {COMMAND, false}},
                    EscapeCase{"InsertIndicatorLeavesInsertMode", TEXT, WindowMode::InsertIndicator, true, true,
                               {TEXT, true}},
                    EscapeCase{"InsertIndicatorOvertypeToCommand", TEXT, WindowMode::InsertIndicator, false, false,
                               {COMMAND, false}},
                    EscapeCase{"PrefixToCommand", PREFIX, WindowMode::LineCommand, true, false, {COMMAND, false}},
                    EscapeCase{"PrefixInPlainModeToText", PREFIX, WindowMode::Plain, true, false, {TEXT, false}},
                    EscapeCase{"CommandToText", COMMAND, WindowMode::LineCommand, true, false, {TEXT, false}},
                    EscapeCase{"CommandInInsertModeToText", COMMAND, WindowMode::InsertIndicator, false, true,
                               {TEXT, false}}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// The prefix area is granted in line-command mode with line numbers shown, the command line is
// refused in plain mode, and a refused area falls back to the text.
TEST(EditorInputFocus, AreasOfferedByModeAndSwitches) {
    EXPECT_EQ(availableFocus(PREFIX, WindowMode::LineCommand, true), PREFIX);
    EXPECT_EQ(availableFocus(PREFIX, WindowMode::LineCommand, false), TEXT);
    EXPECT_EQ(availableFocus(PREFIX, WindowMode::InsertIndicator, true), TEXT);
    EXPECT_EQ(availableFocus(COMMAND, WindowMode::InsertIndicator, false), COMMAND);
    EXPECT_EQ(availableFocus(COMMAND, WindowMode::Plain, true), TEXT);
}

// In line-command mode the indicator names the scroll amount whatever the third argument; with the
// insert indicator it reads INSERT when that argument is true and is empty otherwise. The cell
// counts fit the longest texts with their trailing blank: five for PAGE and HALF, seven for
// INSERT.
TEST(EditorInputFocus, PromptsAndIndicators) {
    EXPECT_EQ(commandPrompt(WindowMode::LineCommand), "===>");
    EXPECT_EQ(commandPrompt(WindowMode::InsertIndicator), ":");
    EXPECT_EQ(commandIndicator(WindowMode::LineCommand, ScrollAmount::Page, true), "PAGE ");
    EXPECT_EQ(commandIndicator(WindowMode::LineCommand, ScrollAmount::Half, false), "HALF ");
    EXPECT_EQ(commandIndicator(WindowMode::LineCommand, ScrollAmount::Cursor, false), "CSR ");
    EXPECT_EQ(commandIndicator(WindowMode::InsertIndicator, ScrollAmount::Half, true), "INSERT ");
    EXPECT_EQ(commandIndicator(WindowMode::InsertIndicator, ScrollAmount::Page, false), "");
    EXPECT_EQ(indicatorCells(WindowMode::LineCommand), 5);
    EXPECT_EQ(indicatorCells(WindowMode::InsertIndicator), 7);
}

// Columns are 1-based and the column may sit one past the text, where typing appends: after abc it
// is 4. Backspace removes the character left of the column, Delete the one at it; at column 1 Left
// and Backspace fail, and at the end Delete and Right fail. A character outside ASCII takes one
// column like any other.
TEST(EditorCommandEntry, TypingInOvertypeAndInsertMode) {
    CommandEntry entry;
    for (const char c : std::string("abc")) ASSERT_TRUE(typeIntoCommand(entry, char32_t(c), false));
    EXPECT_EQ(entry.text, U"abc");
    EXPECT_EQ(entry.column, 4);
    commandHome(entry);
    ASSERT_TRUE(typeIntoCommand(entry, U'X', false));
    EXPECT_EQ(entry.text, U"Xbc") << "overtype replaces";
    ASSERT_TRUE(typeIntoCommand(entry, U'Y', true));
    EXPECT_EQ(entry.text, U"XYbc") << "insert mode inserts";
    EXPECT_EQ(entry.column, 3);
    ASSERT_TRUE(commandBackspace(entry));
    EXPECT_EQ(entry.text, U"Xbc");
    EXPECT_EQ(entry.column, 2);
    ASSERT_TRUE(commandDelete(entry));
    EXPECT_EQ(entry.text, U"Xc");
    commandEnd(entry);
    EXPECT_EQ(entry.column, 3);
    EXPECT_FALSE(commandDelete(entry)) << "nothing at the end";
    EXPECT_FALSE(commandRight(entry)) << "at most one past the text";
    commandHome(entry);
    EXPECT_FALSE(commandLeft(entry));
    EXPECT_FALSE(commandBackspace(entry));
    EXPECT_EQ(entry.text, U"Xc");
    ASSERT_TRUE(typeIntoCommand(entry, U'€', true));
    EXPECT_EQ(entry.text, U"€Xc") << "one character, one column";
    EXPECT_EQ(entry.column, 2);
}

// A full text keeps the column on 249, the last character, not one past it. Insert is then refused
// at any column while overtype still replaces, and a longer text set from outside is cut to 249
// with the column back at 1.
TEST(EditorCommandEntry, TextStopsAt249Characters) {
    CommandEntry entry;
    for (int i = 0; i < 249; ++i) ASSERT_TRUE(typeIntoCommand(entry, char32_t(U'a' + i % 26), true));
    EXPECT_EQ(entry.text.size(), 249u);
    EXPECT_EQ(entry.column, 249) << "the column never passes 249";
    EXPECT_FALSE(typeIntoCommand(entry, U'z', true));
    ASSERT_TRUE(typeIntoCommand(entry, U'Z', false));
    EXPECT_EQ(entry.text.size(), 249u);
    EXPECT_EQ(entry.text.back(), U'Z') << "overtype replaces the last character";
    commandHome(entry);
    EXPECT_FALSE(typeIntoCommand(entry, U'z', true));
    commandEnd(entry);
    EXPECT_EQ(entry.column, 249);
    setCommandText(entry, std::u32string(300, U'q'));
    EXPECT_EQ(entry.text.size(), 249u);
    EXPECT_EQ(entry.column, 1);
}

// With width 10, a column right of the view sets the offset to column minus width, 30 - 10 = 20,
// showing columns 21 to 30; 25 already shows, so nothing changes; a column left of the view sets
// it to column minus 1, here 4. The result tells whether the offset moved.
TEST(EditorCommandEntry, OffsetKeepsTheColumnInView) {
    CommandEntry entry;
    entry.text = std::u32string(100, U'x');
    entry.column = 30;
    EXPECT_TRUE(keepCommandColumnInView(entry, 10));
    EXPECT_EQ(entry.offset, 20) << "the column is the last visible cell";
    entry.column = 25;
    EXPECT_FALSE(keepCommandColumnInView(entry, 10)) << "still visible";
    entry.column = 5;
    EXPECT_TRUE(keepCommandColumnInView(entry, 10));
    EXPECT_EQ(entry.offset, 4) << "the column is the first visible cell";
}

// Previous walks back from the newest and Next walks forward, passing from the newest round to the
// oldest. Remembering a text restarts the walk, so Previous then gives the newest and Next the
// oldest: once last and x join cmd3 to cmd27, the two oldest, cmd3 and cmd4, have gone, leaving
// cmd5.
TEST(EditorCommandHistory, RingOfTwentyFiveRecallsRoundTheRing) {
    CommandHistory history;
    EXPECT_EQ(recallPrevious(history), nullptr);
    EXPECT_EQ(recallNext(history), nullptr);
    rememberCommand(history, U"");
    EXPECT_TRUE(history.entries.empty()) << "an empty text is not kept";
    for (int i = 1; i <= 27; ++i) rememberCommand(history, U"cmd" + qvtest::latin1(std::to_string(i)));
    ASSERT_EQ(history.entries.size(), COMMAND_HISTORY_SIZE);
    EXPECT_EQ(history.entries.front(), U"cmd3") << "the two oldest gave way";
    EXPECT_EQ(*recallPrevious(history), U"cmd27");
    EXPECT_EQ(*recallPrevious(history), U"cmd26");
    EXPECT_EQ(*recallNext(history), U"cmd27");
    EXPECT_EQ(*recallNext(history), U"cmd3") << "round the ring";
    EXPECT_EQ(*recallPrevious(history), U"cmd27");
    rememberCommand(history, U"last");
    EXPECT_EQ(*recallPrevious(history), U"last") << "recall starts again from the newest";
    rememberCommand(history, U"x");
    EXPECT_EQ(*recallNext(history), U"cmd5") << "the first Down gives the oldest";
}

TEST(EditorPrefixArea, CursorStaysWithinSevenColumnsAndTheLines) {
    PrefixCursor cursor{1, 1};
    EXPECT_FALSE(prefixLeft(cursor));
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(prefixRight(cursor));
    EXPECT_EQ(cursor.column, 7);
    EXPECT_FALSE(prefixRight(cursor));
    EXPECT_FALSE(prefixUp(cursor));
    EXPECT_TRUE(prefixDown(cursor, 2));
    EXPECT_FALSE(prefixDown(cursor, 2));
    EXPECT_EQ(cursor.line, 2);
}

TEST(EditorPrefixArea, TypedTextBelongsToItsLine) {
    PendingLineCommands table;
    PrefixCursor cursor{4, 1};
    registerPrefixLine(table, 4);
    ASSERT_EQ(table.entries.size(), 1u);
    registerPrefixLine(table, 6);
    ASSERT_EQ(table.entries.size(), 1u) << "the empty entry moves to the line visited";
    EXPECT_EQ(table.entries[0].line, 6);
    cursor.line = 6;
    for (const char c : std::string("dd")) ASSERT_TRUE(typeIntoPrefix(table, cursor, c));
    EXPECT_EQ(*pendingTextOf(table, 6), "dd");
    EXPECT_EQ(cursor.column, 3);

    registerPrefixLine(table, 9);
    cursor = PrefixCursor{9, 3};
    ASSERT_TRUE(typeIntoPrefix(table, cursor, 'a'));
    EXPECT_EQ(*pendingTextOf(table, 9), "  a") << "blanks fill the gap before the column";
    registerPrefixLine(table, 6);
    cursor = PrefixCursor{6, 2};
    ASSERT_TRUE(typeIntoPrefix(table, cursor, 'x'));
    EXPECT_EQ(*pendingTextOf(table, 6), "dx") << "the line's own entry is typed over";
    EXPECT_EQ(pendingTextOf(table, 4), nullptr);

    cursor = PrefixCursor{6, 7};
    ASSERT_TRUE(typeIntoPrefix(table, cursor, 'y'));
    ASSERT_TRUE(typeIntoPrefix(table, cursor, 'z'));
    EXPECT_EQ(*pendingTextOf(table, 6), "dx    z") << "at most 7 characters";
    EXPECT_EQ(cursor.column, 7);
}

// Ten lines with typed text fill the table, so typing on an eleventh line is refused and adds no
// entry.
TEST(EditorPrefixArea, TheEleventhLineCommandIsRefused) {
    PendingLineCommands table;
    for (long line = 1; line <= 10; ++line) {
        registerPrefixLine(table, line);
        PrefixCursor cursor{line, 1};
        ASSERT_TRUE(typeIntoPrefix(table, cursor, 'c'));
    }
    registerPrefixLine(table, 11);
    PrefixCursor cursor{11, 1};
    EXPECT_FALSE(typeIntoPrefix(table, cursor, 'a'));
    EXPECT_EQ(table.entries.size(), 10u);
    EXPECT_EQ(pendingTextOf(table, 11), nullptr);
    registerPrefixLine(table, 3);
    cursor = PrefixCursor{3, 1};
    EXPECT_TRUE(typeIntoPrefix(table, cursor, 'm')) << "a pending line can still be typed over";
    EXPECT_EQ(*pendingTextOf(table, 3), "m");
}

}  // namespace
}  // namespace qv
