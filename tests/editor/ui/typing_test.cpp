// Typing at and past the end of a line, in the text view and the hex view, in overtype
// and insert mode: every typed byte stays, and the cursor steps past the end exactly as
// Right does (flagged past the end, drawn as a bar), so the next byte is appended.
#include <gtest/gtest.h>

#include <QTest>

#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

struct TypingCase {
    const char* name;
    std::string line;            // the document's only line
    bool hex = false;            // typed in the hex view (two digits a byte)
    bool insert = false;         // Insert is pressed first
    std::vector<Qt::Key> moves;  // pressed before typing
    const char* typed;
    std::string after;           // the line afterwards
    long column;                 // the cursor column afterwards
    bool pastEnd;                // flagged past the end afterwards
};

void PrintTo(const TypingCase& c, std::ostream* out) { *out << c.name; }

const TypingCase TYPING_CASES[] = {
    {.name = "EmptyLine", .line = "", .typed = "hello", .after = "hello", .column = 6, .pastEnd = true},
    {.name = "PastTheEnd", .line = "ab", .moves = {Qt::Key_End, Qt::Key_Right}, .typed = "cde", .after = "abcde",
     .column = 6, .pastEnd = true},
    {.name = "OverTheLastByte", .line = "abc", .moves = {Qt::Key_End}, .typed = "XYZ", .after = "abXYZ", .column = 6,
     .pastEnd = true},
    {.name = "InsideTheLine", .line = "abcdef", .typed = "XY", .after = "XYcdef", .column = 3, .pastEnd = false},
    {.name = "UpToTheLastByte", .line = "abc", .typed = "XYZ", .after = "XYZ", .column = 4, .pastEnd = true},
    {.name = "InsertOnAnEmptyLine", .line = "", .insert = true, .typed = "hello", .after = "hello", .column = 6,
     .pastEnd = true},
    {.name = "InsertAtTheEnd", .line = "ab", .insert = true, .moves = {Qt::Key_End}, .typed = "cd", .after = "abcd",
     .column = 5, .pastEnd = true},
    {.name = "HexEmptyLine", .line = "", .hex = true, .typed = "414243", .after = "ABC", .column = 4,
     .pastEnd = true},
    {.name = "HexOverTheLastByte", .line = "a", .hex = true, .typed = "4243", .after = "BC", .column = 3,
     .pastEnd = true},
    {.name = "HexPastTheEnd", .line = "ab", .hex = true, .moves = {Qt::Key_End, Qt::Key_Right}, .typed = "4344",
     .after = "abCD", .column = 5, .pastEnd = true},
    {.name = "HexFirstDigitPastTheEnd", .line = "ab", .hex = true, .moves = {Qt::Key_End, Qt::Key_Right},
     .typed = "4", .after = "ab@", .column = 3, .pastEnd = false},
    {.name = "HexInsertAtTheEnd", .line = "ab", .hex = true, .insert = true, .moves = {Qt::Key_End},
     .typed = "4344", .after = "abCD", .column = 5, .pastEnd = true},
};

class Typing : public testing::TestWithParam<TypingCase> {};

TEST_P(Typing, KeepsEveryByteAndStepsPastTheEndAsRightDoes) {
    ASSERT_NE(qvtest::application(), nullptr);
    const TypingCase& c = GetParam();
    qvtest::ShownView shown({c.line, "next"});
    EditorView& view = *shown.view;
    if (c.hex) view.setHexView(true);
    if (c.insert) QTest::keyClick(&view, Qt::Key_Insert);
    for (Qt::Key key : c.moves) QTest::keyClick(&view, key);
    QTest::keyClicks(&view, c.typed);

    EXPECT_EQ(qvtest::lineText(*shown.session.document, 1), c.after);
    EXPECT_EQ(qvtest::lineText(*shown.session.document, 2), "next");
    EXPECT_EQ(shown.session.view.cursorColumn, c.column);
    EXPECT_EQ(shown.session.cursor.pastEnd, c.pastEnd);
    EXPECT_TRUE(shown.session.document->has(DocFlags::Modified));
    const bool bar = c.insert || c.pastEnd;
    EXPECT_EQ(view.textCursorArea().width(), bar ? 2 : view.gridLayout().cell.width)
        << "a bar past the end or in insert mode, else one cell";
    if (c.insert) return;

    // Right refuses to go further once past the end, and Left steps back onto the last byte.
    const long length = long(c.after.size());
    if (c.pastEnd) {
        QTest::keyClick(&view, Qt::Key_Left);
        EXPECT_EQ(shown.session.view.cursorColumn, length);
        EXPECT_FALSE(shown.session.cursor.pastEnd);
        QTest::keyClick(&view, Qt::Key_Right);
        EXPECT_EQ(shown.session.view.cursorColumn, length + 1);
        EXPECT_TRUE(shown.session.cursor.pastEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(TextAndHexView, Typing, testing::ValuesIn(TYPING_CASES),
                         [](const testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
