// Splitting, joining, deleting and tabbing at the cursor: Enter in insert and overtype
// mode with auto-indent, Delete past the end, Backspace in column 1, and the tab stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_lines.h"
#include "editor/line_edit.h"

namespace qv {
namespace {

struct SplitCase {
    const char* name;
    std::string line;
    long column;
    bool insertMode;
    bool pastEnd;
    std::vector<std::string> after;
    long cursorColumn;
};

class SplitTable : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, EnterSplitsAtTheCursor) {
    const SplitCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"first", c.line});
    view.cursorLine = 2;
    view.cursorColumn = c.column;
    const CursorEditing editing{c.insertMode, c.pastEnd, true, Translation::Ascii};
    ASSERT_EQ(splitLine(document, view, editing), LineEdit::Changed);
    std::vector<std::string> expected{"first"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(qvtest::lineTexts(document), expected);
    EXPECT_EQ(view.cursorLine, 3);
    EXPECT_EQ(view.cursorColumn, c.cursorColumn);
    EXPECT_TRUE(document.has(DocFlags::Modified));
}

// For "abcdef" at column 4, insert mode keeps the byte under the cursor, giving "abc" and "def",
// while overtype drops it, giving "ef". In AutoIndentInInsertMode, "    x" split past its end at
// column 6 copies the four leading blanks into the new line and puts the cursor at column 5, just
// after them. A line of only blanks gives no indent, and overtype never indents.
INSTANTIATE_TEST_SUITE_P(
    LineEdit, SplitTable,
    testing::Values(SplitCase{"InsertKeepsTheCursorByte", "abcdef", 4, true, false, {"abc", "def"}, 1},
                    SplitCase{"OvertypeDropsTheCursorByte", "abcdef", 4, false, false, {"abc", "ef"}, 1},
                    SplitCase{"AutoIndentInInsertMode", "    x", 6, true, true, {"    x", "    "}, 5},
                    SplitCase{"NoIndentInOvertype", "    x", 6, false, true, {"    x", ""}, 1},
                    SplitCase{"AllBlanksGetNoIndent", "    ", 5, true, true, {"    ", ""}, 1},
                    SplitCase{"AtColumnOneMovesAll", "abc", 1, true, false, {"", "abc"}, 1}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(LineEdit, SplitLeavesAnEmptyLineWithoutBuffer) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"abc"});
    view.cursorColumn = 1;
    ASSERT_EQ(splitLine(document, view, CursorEditing{true, false, true, Translation::Ascii}), LineEdit::Changed);
    EXPECT_EQ(lineByNumber(document, 1).capacity, 0u);
    EXPECT_EQ(lineByNumber(document, 2).capacity, 3u + 24u);
}

TEST(LineEdit, AutoIndentUsesTheEbcdicBlankUnderEbcdic) {
    Document document;
    ViewState view;
    // Under EBCDIC translation the indent is copied with the EBCDIC blank 0x40, not the ASCII one.
    // The split at column 4, past the two blanks and the third byte, leaves the cursor at column
    // 3, after the copied indent.
    qvtest::fillDocument(document, view, {"\x40\x40\xC1"});
    view.cursorColumn = 4;
    ASSERT_EQ(splitLine(document, view, CursorEditing{true, true, true, Translation::Ebcdic}), LineEdit::Changed);
    EXPECT_EQ(qvtest::lineTexts(document)[1], "\x40\x40");
    EXPECT_EQ(view.cursorColumn, 3);
}

TEST(LineEdit, DeletePastTheEndJoinsTheNextLineAndBeepsOnTheLast) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"1", "2", "333", "44444", "5"});
    view.cursorLine = 3;
    view.cursorColumn = 4;
    bool pastEnd = true;
    // "333" has its end at column 3, so Delete at column 4 pulls "44444" up. The joined line is 8
    // bytes long, which reaches the cursor, so pastEnd is cleared.
    ASSERT_EQ(deleteAtCursor(document, view, pastEnd), LineEdit::Changed);
    EXPECT_EQ(qvtest::lineTexts(document), (std::vector<std::string>{"1", "2", "33344444", "5"}));
    EXPECT_FALSE(pastEnd) << "the joined line reaches the cursor column";
    EXPECT_EQ(lineByNumber(document, 3).capacity, MIN_CAPACITY) << "room enough: the buffer is kept";

    view.cursorLine = 4;
    view.cursorColumn = 2;
    EXPECT_EQ(deleteAtCursor(document, view, pastEnd), LineEdit::Refused);
    EXPECT_EQ(document.lineCount(), 4u);

    view.cursorLine = 3;
    view.cursorColumn = 1;
    // Back inside the text at column 1, Delete removes just the byte under the cursor: "33344444"
    // becomes "3344444".
    ASSERT_EQ(deleteAtCursor(document, view, pastEnd), LineEdit::Changed);
    EXPECT_EQ(qvtest::lineTexts(document)[2], "3344444");
}

TEST(LineEdit, BackspaceInColumnOneJoinsToThePreviousLine) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"a", "b", "c", "xy", "tail"});
    view.cursorLine = 5;
    view.cursorColumn = 1;
    ASSERT_EQ(backspaceAtCursor(document, view), LineEdit::Changed);
    EXPECT_EQ(view.cursorLine, 4);
    EXPECT_EQ(view.cursorColumn, 3);
    EXPECT_EQ(qvtest::lineTexts(document), (std::vector<std::string>{"a", "b", "c", "xytail"}));

    // Now inside the joined line, Backspace removes the byte before column 3, the 'y', and steps
    // back to column 2.
    ASSERT_EQ(backspaceAtCursor(document, view), LineEdit::Changed);
    EXPECT_EQ(qvtest::lineTexts(document)[3], "xtail");
    EXPECT_EQ(view.cursorColumn, 2);

    view.cursorLine = 1;
    view.cursorColumn = 1;
    EXPECT_EQ(backspaceAtCursor(document, view), LineEdit::Refused);
}

TEST(LineEdit, BackspaceJoinsAnEmptyPreviousLine) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"", "abc"});
    view.cursorLine = 2;
    view.cursorColumn = 1;
    // An empty previous line has length 0, so the cursor ends at column 1 of "abc".
    ASSERT_EQ(backspaceAtCursor(document, view), LineEdit::Changed);
    EXPECT_EQ(qvtest::lineTexts(document), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(view.cursorColumn, 1);
}

struct TabCase {
    const char* name;
    bool forward;
    bool insertMode;
    std::string line;
    long column;
    std::string after;
    long cursorColumn;
};

class TabTable : public testing::TestWithParam<TabCase> {};

TEST_P(TabTable, TabStopsOfWidthFour) {
    const TabCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {c.line});
    view.cursorColumn = c.column;
    const CursorEditing editing{c.insertMode, false, true, Translation::Ascii};
    // Stops fall four columns apart. Overtype only moves the cursor, and only within the line's
    // text. Insert adds blanks up to the next stop, so "abc" at column 2 becomes "a  bc" with the
    // cursor at 4. Backward in insert mode removes the bytes up to the previous stop: from column
    // 10, columns 8 and 9 go.
    const LineEdit result = c.forward ? tabForward(document, view, editing, 4) : tabBackward(document, view, editing, 4);
    EXPECT_NE(result, LineEdit::NoMemory);
    EXPECT_EQ(qvtest::lineTexts(document)[0], c.after);
    EXPECT_EQ(view.cursorColumn, c.cursorColumn);
    // Modified must be set exactly when the result is Changed. So a tab that only moves the
    // cursor, or refuses, leaves the document unmodified.
    EXPECT_EQ(document.has(DocFlags::Modified), result == LineEdit::Changed);
}

INSTANTIATE_TEST_SUITE_P(
    LineEdit, TabTable,
    testing::Values(TabCase{"OvertypeBeyondTheLineStays", true, false, "abc", 2, "abc", 2},
                    TabCase{"OvertypeWithinTheLineMoves", true, false, "abcdefghij", 2, "abcdefghij", 4},
                    TabCase{"OvertypeFromAStopToTheNext", true, false, "abcdefghij", 4, "abcdefghij", 8},
                    TabCase{"InsertAddsBlanks", true, true, "abc", 2, "a  bc", 4},
                    TabCase{"InsertPastTheEnd", true, true, "abc", 4, "abc    ", 8},
                    TabCase{"BackOvertypeToThePreviousStop", false, false, "abcdefghij", 10, "abcdefghij", 8},
                    TabCase{"BackOvertypeFromAStop", false, false, "abcdefghij", 8, "abcdefghij", 4},
                    TabCase{"BackOvertypeNeverBelowOne", false, false, "abc", 2, "abc", 1},
                    TabCase{"BackInsertRemovesToTheStop", false, true, "abcdefghij", 10, "abcdefgj", 8},
                    TabCase{"BackInsertBeforeTheSecondStop", false, true, "abcdefghij", 6, "fghij", 1}),
    [](const testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
