// The command line's commands: what each typed line parses to (short forms, quoted and
// X'..' texts, ALL, numbers, and the malformed lines that stay unknown), and what the
// document commands do to the document, the cursor and the top line, their texts stored
// through the code page (a national EBCDIC page's letters, a character it lacks).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "document_lines.h"
#include "editor/editor_commands.h"
#include "typed_text.h"

namespace qv {
namespace {

using qvtest::latin1;

// One row of the parse table: the typed line, the kind it must parse to and, for a known kind, its
// target and replacement texts, whether the target was given as X'..', whether ALL was typed, and
// the count. The defaults let an Unknown row give just the line and the kind, and give a command
// typed without a number the expected count of 1.
struct ParseCase {
    const char* typed;
    CommandKind kind;
    std::string target = {};
    bool targetHex = false;
    std::string replacement = {};
    bool all = false;
    long count = 1;
};

class ParseTable : public testing::TestWithParam<ParseCase> {};

// An Unknown row checks the kind alone and returns, so the other fields of an unparsable line are
// left unspecified. The texts are compared after the row's bytes go through latin1, which lets a
// row hold single non-ASCII bytes.
TEST_P(ParseTable, Parsed) {
    const ParseCase& c = GetParam();
    const EditorCommand command = parseEditorCommand(latin1(c.typed));
    EXPECT_EQ(command.kind, c.kind) << c.typed;
    if (c.kind == CommandKind::Unknown) return;
    EXPECT_EQ(command.target.text, latin1(c.target)) << c.typed;
    EXPECT_EQ(command.target.hex, c.targetHex) << c.typed;
    EXPECT_EQ(command.replacement.text, latin1(c.replacement)) << c.typed;
    EXPECT_EQ(command.all, c.all) << c.typed;
    EXPECT_EQ(command.count, c.count) << c.typed;
}

using K = CommandKind;
// Keywords match in either case, with the short forms F, C and L and both BOT and BOTTOM. Quotes
// of either kind keep blanks and the other quote, and an X'..' text keeps its digits as typed, so
// C1c2 stays C1c2. A line stays Unknown when a word is missing, extra or misspelled, a quote is
// left open or empty, a hex text has a non-hex digit, the count is negative, not a number or
// repeated, TOP gets an operand, a word only begins with a keyword, or a byte outside ASCII stands
// in a keyword or a count.
INSTANTIATE_TEST_SUITE_P(
    EditorCommands, ParseTable,
    testing::Values(ParseCase{"FIND cat", K::Find, "cat", false, "", false, 1},
                    ParseCase{"  f 'two words' ", K::Find, "two words", false, "", false, 1},
                    ParseCase{"find \"it's\"", K::Find, "it's", false, "", false, 1},
                    ParseCase{"F X'C1c2'", K::Find, "C1c2", true, "", false, 1},
                    ParseCase{"C old new", K::Change, "old", false, "new", false, 1},
                    ParseCase{"change 'a b' x'41' all", K::Change, "a b", false, "41", true, 1},
                    ParseCase{"CHANGE a b ALL", K::Change, "a", false, "b", true, 1},
                    ParseCase{"F '\xE4 \xF8'", K::Find, "\xE4 \xF8", false, "", false, 1},
                    ParseCase{"LOCATE 12", K::Locate, "", false, "", false, 12},
                    ParseCase{"l 3", K::Locate, "", false, "", false, 3},
                    ParseCase{"top", K::Top, "", false, "", false, 1},
                    ParseCase{"BOT", K::Bottom, "", false, "", false, 1},
                    ParseCase{"bottom", K::Bottom, "", false, "", false, 1},
                    ParseCase{"UP", K::Up, "", false, "", false, 1},
                    ParseCase{"down 40", K::Down, "", false, "", false, 40},
                    ParseCase{"SAVE", K::Save, "", false, "", false, 1},
                    ParseCase{"file", K::File, "", false, "", false, 1},
                    ParseCase{"QUIT", K::Quit, "", false, "", false, 1},
                    ParseCase{"hex", K::Hex, "", false, "", false, 1},
                    ParseCase{"TEXT", K::Text, "", false, "", false, 1},
                    ParseCase{"reset", K::Reset, "", false, "", false, 1},
                    ParseCase{"", K::Unknown}, ParseCase{"HELLO", K::Unknown}, ParseCase{"FIND", K::Unknown},
                    ParseCase{"FIND a b", K::Unknown}, ParseCase{"FIND 'open", K::Unknown},
                    ParseCase{"FIND ''", K::Unknown}, ParseCase{"FIND X'G1'", K::Unknown},
                    ParseCase{"CHANGE a", K::Unknown}, ParseCase{"CHANGE a b SOME", K::Unknown},
                    ParseCase{"LOCATE", K::Unknown}, ParseCase{"LOCATE x", K::Unknown},
                    ParseCase{"UP -3", K::Unknown}, ParseCase{"DOWN 1 2", K::Unknown},
                    ParseCase{"TOP 5", K::Unknown}, ParseCase{"SAVEAS", K::Unknown},
                    ParseCase{"F\xC4ND x", K::Unknown}, ParseCase{"UP \xB2", K::Unknown}));

// A target of 255 characters still parses as FIND, but one more character makes the whole line
// Unknown.
TEST(EditorCommands, FindTextLongerThanLimitUnknown) {
    EXPECT_EQ(parseEditorCommand(U"FIND " + std::u32string(255, U'a')).kind, CommandKind::Find);
    EXPECT_EQ(parseEditorCommand(U"FIND " + std::u32string(256, U'a')).kind, CommandKind::Unknown);
}

class DocumentCommands : public testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> lines;
        for (int i = 1; i <= 50; ++i) lines.push_back("line " + std::to_string(i));
        lines[29] = "the Cat sat";
        lines[39] = "cat and cat";
        qvtest::fillDocument(document, view, lines);
    }
    // Parses the typed line and runs it against the fixture's document and view, under the ASCII
    // page unless another is given, and returns the message text; the moves return an empty text.
    std::string run(const std::u32string& typed, const CodePage& codePage = asciiPage()) {
        return runDocumentCommand(parseEditorCommand(typed), document, view, codePage, 10, {});
    }
    // Lets a test type a byte literal; the bytes go through latin1 first.
    std::string run(const std::string& typed) { return run(latin1(typed)); }
    Document document;
    ViewState view;
};

// LOCATE, UP, BOTTOM and TOP put both the cursor and the top line on the row they reach, and every
// move is held between rows 1 and 50: DOWN 7 from row 50, UP 3 from row 1 and L 999 each stop at
// an end.
TEST_F(DocumentCommands, MovesAndTopLine) {
    EXPECT_EQ(run("LOCATE 20"), "");
    EXPECT_EQ(view.cursorLine, 20);
    EXPECT_EQ(document.topLine, 20u);
    run("UP 5");
    EXPECT_EQ(view.cursorLine, 15);
    EXPECT_EQ(document.topLine, 15u);
    run("DOWN");
    EXPECT_EQ(view.cursorLine, 16);
    run("BOTTOM");
    EXPECT_EQ(view.cursorLine, 50);
    EXPECT_EQ(document.topLine, 50u);
    run("DOWN 7");
    EXPECT_EQ(view.cursorLine, 50);
    run("TOP");
    EXPECT_EQ(view.cursorLine, 1);
    EXPECT_EQ(document.topLine, 1u);
    run("UP 3");
    EXPECT_EQ(view.cursorLine, 1);
    run("L 999");
    EXPECT_EQ(view.cursorLine, 50);
}

// The largest count that can be typed moves to an end; the line it names is held at the
// ends of long instead of overflowing.
TEST_F(DocumentCommands, LargestCountsMoveToTheEnds) {
    const std::string largest = std::to_string(LONG_MAX);
    run("LOCATE 20");
    run("DOWN " + largest);
    EXPECT_EQ(view.cursorLine, 50);
    EXPECT_EQ(document.topLine, 50u);
    run("UP " + largest);
    EXPECT_EQ(view.cursorLine, 1);
    run("L " + largest);
    EXPECT_EQ(view.cursorLine, 50);
}

// Plain FIND text is folded, so cat first finds Cat on row 30. Each later search starts after the
// match under the cursor: from row 30 it reaches row 40 column 1, from there row 40 column 9, and
// then nothing. The X'..' pattern is compared byte for byte, so from the top it passes row 30 and
// finds row 40. The ALL change of line counts 48, the 50 rows less rows 30 and 40.
TEST_F(DocumentCommands, FindAndChange) {
    EXPECT_EQ(run("FIND cat"), "Found on row: 30");
    EXPECT_EQ(view.cursorColumn, 5);
    EXPECT_EQ(run("F 'cat'"), "Found on row: 40");
    EXPECT_EQ(run("F cat"), "Found on row: 40");
    EXPECT_EQ(view.cursorColumn, 9);
    EXPECT_EQ(run("F cat"), "Not found below...");
    EXPECT_EQ(run("F X'636174'"), "Not found below...");
    run("TOP");
    EXPECT_EQ(run("F X'636174'"), "Found on row: 40");
    run("TOP");
    EXPECT_EQ(run("C 'the cat' 'a dog'"), "Replaced on row: 30");
    EXPECT_EQ(qvtest::lineText(document, 30), "a dog sat");
    EXPECT_EQ(run("C cat dog ALL"), "Replaced 2 times!");
    EXPECT_EQ(qvtest::lineText(document, 40), "dog and dog");
    EXPECT_EQ(run("C cat dog ALL"), "Not found at all!");
    EXPECT_EQ(run("C line X'4C' all"), "Replaced 48 times!");
    EXPECT_EQ(qvtest::lineText(document, 1), "L 1");
    EXPECT_TRUE(document.has(DocFlags::Modified));
}

// Under the standard EBCDIC page the typed text is translated and folded before the search, so ABC
// matches the small-letter bytes that follow the first byte of row 1, at column 2, and abc then
// reaches the capitals of row 2.
TEST_F(DocumentCommands, EbcdicDocumentFindsTranslatedText) {
    qvtest::fillDocument(document, view, {"\x40\x81\x82\x83", "\xC1\xC2\xC3"});
    const CodePage& standard = *ebcdicPage(STANDARD_EBCDIC_PAGE);
    EXPECT_EQ(run(U"FIND ABC", standard), "Found on row: 1");
    EXPECT_EQ(view.cursorColumn, 2);
    EXPECT_EQ(run(U"FIND abc", standard), "Found on row: 2");
    EXPECT_EQ(run(U"FIND abc", asciiPage()), "Not found below...");
}

// Under 1141: ä 0xC0, Ä 0x4A, ø 0x70, € 0x9F; 273 has no euro sign.
TEST_F(DocumentCommands, NationalPageStoresTheTexts) {
    // Both national pages must exist before they are dereferenced below.
    ASSERT_NE(ebcdicPage(1141), nullptr);
    ASSERT_NE(ebcdicPage(273), nullptr);
    qvtest::fillDocument(document, view, {"\x81\x40\xC0", "\x4A\x9F"});
    EXPECT_EQ(run(U"FIND Ä€", *ebcdicPage(1141)), "Found on row: 2");
    view.cursorLine = 1;
    view.cursorColumn = 0;
    // The change is folded too, so the typed small letter also matches the capital byte on row 2,
    // and both occurrences take the byte of the replacement as typed.
    EXPECT_EQ(run(U"CHANGE ä ø ALL", *ebcdicPage(1141)), "Replaced 2 times!");
    EXPECT_EQ(qvtest::lineTexts(document), (std::vector<std::string>{"\x81\x40\x70", "\x70\x9F"}));
    EXPECT_EQ(run(U"FIND €", *ebcdicPage(273)), "Not found below...") << "273 has no euro sign";
    // A replacement the page cannot store refuses the whole change: the message ends in a blank
    // and row 1 keeps the bytes of the previous change.
    EXPECT_EQ(run(U"C a € ALL", *ebcdicPage(273)), "Not replaced! ");
    EXPECT_EQ(qvtest::lineText(document, 1), "\x81\x40\x70");
}

}  // namespace
}  // namespace qv
