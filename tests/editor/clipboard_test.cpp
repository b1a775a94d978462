// The clipboard without a window system: the raw form byte for byte (one line, a
// selection ending in column 0, EBCDIC bytes 0x00 and 0xFF), the text form through the
// code page (the built-in tables and a national EBCDIC page), pastes of both back into
// a document, plain text from other programs (CR LF, two LFs as one break, EBCDIC input,
// characters the page lacks), damaged raw blocks refused, Delete of a selection, and a
// paste the pool cannot hold leaving the document as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document_lines.h"
#include "editor/clipboard_forms.h"
#include "editor/selection_edit.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Turns a string into its bytes one for one, so test data can be written as text; no code page is
// applied.
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Copies the range of `lines` and checks its raw form and its text form.
struct CopyCase {
    const char* name;
    std::vector<std::string> lines;
    // Start line and column, then end line and column; columns count from 1 and the end column is
    // included, so {1, 2, 1, 4} on "abcdef" takes "bcd", while an end column of 0 stops after the
    // break of the line before.
    SelectionRange range;
    // Picks the page for the text form; under Ascii the page number below is not used.
    Translation translation;
    Bytes raw;
    std::u32string text;
    // Only read under Ebcdic; the default is the standard table.
    uint16_t ebcdicNumber = STANDARD_EBCDIC_PAGE;
};

class CopyTable : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTable, RawAndTextFormsByteForByte) {
    const CopyCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, c.lines);
    const ClipContent content = copyRange(document, c.range);
    // The raw form is the signature EE FF EE FF, then each record as a four-byte little-endian
    // length and its bytes, CR LF between records, and last a four-byte terminator: FE FF FF FF
    // after a record not followed by a break, FF FF FF FF after a break.
    EXPECT_EQ(encodeRawClip(content), c.raw);
    // Stops the case before translatingPage is asked for a page that ebcdicPage does not have.
    ASSERT_NE(ebcdicPage(c.ebcdicNumber), nullptr);
    // The text form shows each byte through the page, so bytes with no character, such as 0x00 and
    // 0xFF in the EBCDIC case, come out as ░ while the raw form keeps them.
    EXPECT_EQ(clipDisplayText(content, translatingPage(c.translation, c.ebcdicNumber)), c.text);
    // Decoding the expected bytes, not the encoder's output, must give back exactly what was
    // copied.
    const std::optional<ClipContent> decoded = decodeRawClip(c.raw.data(), c.raw.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, content);
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, CopyTable,
    testing::Values(
        CopyCase{"InsideOneLine", {"abcdef", "xyz"}, {1, 2, 1, 4}, Translation::Ascii,
                 {0xEE, 0xFF, 0xEE, 0xFF, 3, 0, 0, 0, 'b', 'c', 'd', 0xFE, 0xFF, 0xFF, 0xFF}, U"bcd"},
        CopyCase{"EndingInColumnZero", {"ab", "cd", "ef"}, {1, 2, 3, 0}, Translation::Ascii,
                 {0xEE, 0xFF, 0xEE, 0xFF, 1, 0, 0, 0, 'b', 0x0D, 0x0A, 2, 0, 0, 0, 'c', 'd', 0x0D, 0x0A, 0xFF, 0xFF,
                  0xFF, 0xFF},
                 U"b\ncd\n"},
        CopyCase{"EbcdicWithNulAndFF", {std::string("\xC1\x00\xFF\xC2", 4), "\x81"}, {1, 1, 2, 0}, Translation::Ebcdic,
                 {0xEE, 0xFF, 0xEE, 0xFF, 4, 0, 0, 0, 0xC1, 0x00, 0xFF, 0xC2, 0x0D, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF},
                 U"A░░B\n"},
        CopyCase{"NationalPageWithEuro", {std::string("\xC0\x9F\x00\x4A", 4)}, {1, 1, 1, 4}, Translation::Ebcdic,
                 {0xEE, 0xFF, 0xEE, 0xFF, 4, 0, 0, 0, 0xC0, 0x9F, 0x00, 0x4A, 0xFE, 0xFF, 0xFF, 0xFF}, U"ä€░Ä",
                 1141},
        CopyCase{"EmptyLineAndPartOfTheNext", {"", "hello"}, {1, 1, 2, 2}, Translation::Ascii,
                 {0xEE, 0xFF, 0xEE, 0xFF, 0, 0, 0, 0, 0x0D, 0x0A, 2, 0, 0, 0, 'h', 'e', 0xFE, 0xFF, 0xFF, 0xFF},
                 U"\nhe"},
        CopyCase{"LastLineAsAWhole", {"one", "two"}, {2, 1, 3, 0}, Translation::Ascii,
                 {0xEE, 0xFF, 0xEE, 0xFF, 3, 0, 0, 0, 't', 'w', 'o', 0x0D, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF}, U"two\n"}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST(Clipboard, OrderedSelectionTakesWhicheverComesFirst) {
    Selection backwards{3, 2, 1, 5};
    const SelectionRange range = orderedSelection(backwards);
    EXPECT_EQ(range.startLine, 1);
    EXPECT_EQ(range.startColumn, 5);
    EXPECT_EQ(range.endLine, 3);
    EXPECT_EQ(range.endColumn, 2);
    EXPECT_TRUE(hasSelection(backwards));
    EXPECT_FALSE(hasSelection(Selection{}));
    EXPECT_TRUE(hasSelection(Selection{1, 1, 2, 0})) << "an end column of 0 is a selection";
}

// Pastes content at a cursor and checks the lines and where the cursor ends.
struct PasteCase {
    const char* name;
    // The records to insert and whether a break follows the last one.
    ClipContent content;
    long line;
    // Column 1 is before the first character; one past the line length is the line's end, as in
    // AtTheEndOfTheLastLine with column 4 of "xyz".
    long column;
    std::vector<std::string> after;
    // The cursor is expected just after the last inserted record, or at column 1 of the following
    // line when the content ends with a break.
    long cursorLine;
    long cursorColumn;
};

class PasteTable : public testing::TestWithParam<PasteCase> {};

TEST_P(PasteTable, InsertsAtTheCursor) {
    const PasteCase& c = GetParam();
    Document document;
    ViewState view;
    // Every case starts from the same two lines.
    qvtest::fillDocument(document, view, {"abc", "xyz"});
    view.cursorLine = c.line;
    view.cursorColumn = c.column;
    ASSERT_EQ(pasteContent(document, view, c.content, true), PasteResult::Pasted);
    EXPECT_EQ(qvtest::lineTexts(document), c.after);
    EXPECT_EQ(view.cursorLine, c.cursorLine);
    EXPECT_EQ(view.cursorColumn, c.cursorColumn);
    EXPECT_TRUE(document.has(DocFlags::Modified));
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, PasteTable,
    testing::Values(
        PasteCase{"InsideALine", {{bytes("12")}, false}, 1, 2, {"a12bc", "xyz"}, 1, 4},
        PasteCase{"WholeLineAtColumnOneStandsAbove", {{bytes("new")}, true}, 2, 1, {"abc", "new", "xyz"}, 3, 1},
        PasteCase{"SplitsTheLine", {{bytes("1"), bytes("2"), bytes("3")}, false}, 1, 2, {"a1", "2", "3bc", "xyz"}, 3, 2},
        PasteCase{"EndingWithABreakKeepsTheRestOnItsOwn", {{bytes("1"), bytes("2")}, true}, 1, 3,
                  {"ab1", "2", "c", "xyz"}, 3, 1},
        PasteCase{"AtTheEndOfTheLastLine", {{bytes("1"), bytes("")}, false}, 2, 4, {"abc", "xyz1", ""}, 3, 1}),
    [](const testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST(Clipboard, RawFormsPasteBackTheirExactBytes) {
    Document source;
    ViewState sourceView;
    // The source holds 0x00 and 0xFF bytes, which the raw form carries through unchanged.
    qvtest::fillDocument(source, sourceView, {std::string("\xC1\x00\xFF\xC2", 4), std::string("\x00\x00", 2), "tail"});
    const Bytes raw = encodeRawClip(copyRange(source, {1, 1, 3, 0}));

    Document target;
    ViewState view;
    qvtest::fillDocument(target, view, {"first", "second"});
    view.cursorLine = 2;
    view.cursorColumn = 1;
    const std::optional<ClipContent> decoded = decodeRawClip(raw.data(), raw.size());
    ASSERT_TRUE(decoded.has_value());
    // At column 1 the two whole lines go in above "second".
    ASSERT_EQ(pasteContent(target, view, *decoded, false), PasteResult::Pasted);
    EXPECT_EQ(qvtest::lineTexts(target), (std::vector<std::string>{"first", std::string("\xC1\x00\xFF\xC2", 4),
                                                         std::string("\x00\x00", 2), "second"}));
    // "second" is still the longest line at 6 bytes; the pasted lines have 4 and 2.
    EXPECT_EQ(target.longestLength, 6u);
}

TEST(Clipboard, TextFormPastesBackThroughTheInputTable) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"\xC1\xC2\x4B", "\xF1"});
    const CodePage& standard = *ebcdicPage(STANDARD_EBCDIC_PAGE);
    const std::u32string text = clipDisplayText(copyRange(document, {1, 1, 2, 1}), standard);
    EXPECT_EQ(text, U"AB.\n1");
    view.cursorLine = 2;
    view.cursorColumn = 2;
    ASSERT_EQ(pasteContent(document, view, clipFromText(text, standard), true), PasteResult::Pasted);
    EXPECT_EQ(qvtest::lineTexts(document), (std::vector<std::string>{"\xC1\xC2\x4B", "\xF1\xC1\xC2\x4B", "\xF1"}));
}

// Plain text from another program.
struct OutsideCase {
    const char* name;
    std::u32string text;
    Translation translation;
    // The expected records and closing-break flag after the text is split and stored through the
    // page.
    ClipContent content;
    uint16_t ebcdicNumber = STANDARD_EBCDIC_PAGE;
};

class OutsideTextTable : public testing::TestWithParam<OutsideCase> {};

TEST_P(OutsideTextTable, SplitsAtLineBreaks) {
    const OutsideCase& c = GetParam();
    ASSERT_NE(ebcdicPage(c.ebcdicNumber), nullptr);
    EXPECT_EQ(clipFromText(c.text, translatingPage(c.translation, c.ebcdicNumber)), c.content);
}

// CR LF is one break and a CR alone stays a byte in the record; two bare LFs count as one break
// while two CR LFs leave an empty record between; a final break sets the flag instead of adding an
// empty record; text stops at the first U+0000. Under Ascii, ä and ░ store as their PC code page
// bytes 0x84 and 0xB0. A character the page cannot store becomes a substitute byte: 0xB0 under the
// standard table, 0x3F under page 273.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, OutsideTextTable,
    testing::Values(OutsideCase{"CrLf", U"one\r\ntwo\r\nthree", Translation::Ascii,
                                {{bytes("one"), bytes("two"), bytes("three")}, false}},
                    OutsideCase{"TwoBareLfsAreOneBreak", U"a\n\nb\n", Translation::Ascii,
                                {{bytes("a"), bytes("b")}, true}},
                    OutsideCase{"CrLfTwiceIsTwoBreaks", U"a\r\n\r\nb", Translation::Ascii,
                                {{bytes("a"), bytes(""), bytes("b")}, false}},
                    OutsideCase{"NoLfIsOneRecordEvenWithCr", U"a\rb", Translation::Ascii, {{bytes("a\rb")}, false}},
                    OutsideCase{"EbcdicSmallA", U"a", Translation::Ebcdic, {{Bytes{0x81}}, false}},
                    OutsideCase{"EbcdicLines", U"a\nB", Translation::Ebcdic, {{Bytes{0x81}, Bytes{0xC2}}, false}},
                    OutsideCase{"EndsAtNul", std::u32string(U"ab\0cd", 5), Translation::Ascii, {{bytes("ab")}, false}},
                    OutsideCase{"PcCharactersUnderAscii", U"ä░", Translation::Ascii, {{Bytes{0x84, 0xB0}}, false}},
                    OutsideCase{"MissingFromThePcCodePage", U"a€", Translation::Ebcdic, {{Bytes{0x81, 0xB0}}, false}},
                    OutsideCase{"NationalLettersAndEuro", U"ä€\nÄ", Translation::Ebcdic,
                                {{Bytes{0xC0, 0x9F}, Bytes{0x4A}}, false}, 1141},
                    OutsideCase{"MissingFromTheNationalPageIsSub", U"€ä", Translation::Ebcdic,
                                {{Bytes{0x3F, 0xC0}}, false}, 273}),
    [](const testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

TEST(Clipboard, PastingEbcdicTextFromAnotherProgramStoresItsInputBytes) {
    Document document;
    ViewState view;
    // Two EBCDIC spaces; column 2 sits between them.
    qvtest::fillDocument(document, view, {"\x40\x40"});
    view.cursorColumn = 2;
    // 'a' is stored as 0x81 through the input table, and that byte, not the character, is
    // inserted.
    ASSERT_EQ(pasteContent(document, view, clipFromText(U"a", *ebcdicPage(STANDARD_EBCDIC_PAGE)), true),
              PasteResult::Pasted);
    EXPECT_EQ(qvtest::lineTexts(document), std::vector<std::string>{"\x40\x81\x40"});
}

// Damaged raw blocks, each in a heap block of exactly its size so that any read past
// the end is caught.
struct DamagedCase {
    const char* name;
    Bytes block;
};

class DamagedRawTable : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedRawTable, IsRefusedWithoutReadingPastTheBlock) {
    const Bytes& block = GetParam().block;
    // A block of exactly block.size() bytes, with no slack past the end for a stray read to land
    // in.
    auto exact = std::make_unique<uint8_t[]>(block.size());
    std::memcpy(exact.get(), block.data(), block.size());
    EXPECT_FALSE(decodeRawClip(exact.get(), block.size()).has_value());
}

// Each case breaks one rule the decoder keeps: the signature must match; a length's four bytes and
// its record must fit in the block, even a length near the top of the 32-bit range; at least one
// record comes before the terminator; two records need CR LF between them; FE FF FF FF may only
// follow a record without a break and FF FF FF FF only a break; nothing may follow the terminator.
INSTANTIATE_TEST_SUITE_P(
    Clipboard, DamagedRawTable,
    testing::Values(DamagedCase{"SignatureOnly", {0xEE, 0xFF, 0xEE, 0xFF}},
                    DamagedCase{"WrongSignature", {0xEF, 0xFF, 0xEE, 0xFF, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
                    DamagedCase{"LengthPastTheEnd", {0xEE, 0xFF, 0xEE, 0xFF, 9, 0, 0, 0, 'a', 'b', 0xFE, 0xFF, 0xFF, 0xFF}},
                    DamagedCase{"HugeLength", {0xEE, 0xFF, 0xEE, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a'}},
                    DamagedCase{"CutInsideTheLength", {0xEE, 0xFF, 0xEE, 0xFF, 1, 0}},
                    DamagedCase{"NoTerminator", {0xEE, 0xFF, 0xEE, 0xFF, 1, 0, 0, 0, 'a'}},
                    DamagedCase{"CutTerminator", {0xEE, 0xFF, 0xEE, 0xFF, 1, 0, 0, 0, 'a', 0xFE, 0xFF}},
                    DamagedCase{"RecordsWithoutBreak", {0xEE, 0xFF, 0xEE, 0xFF, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b', 0xFE, 0xFF, 0xFF, 0xFF}},
                    DamagedCase{"BreakThenMinusTwo", {0xEE, 0xFF, 0xEE, 0xFF, 1, 0, 0, 0, 'a', 0x0D, 0x0A, 0xFE, 0xFF, 0xFF, 0xFF}},
                    DamagedCase{"MinusOneWithoutBreak", {0xEE, 0xFF, 0xEE, 0xFF, 1, 0, 0, 0, 'a', 0xFF, 0xFF, 0xFF, 0xFF}},
                    DamagedCase{"TerminatorWithoutRecord", {0xEE, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                    DamagedCase{"BytesAfterTheTerminator", {0xEE, 0xFF, 0xEE, 0xFF, 1, 0, 0, 0, 'a', 0xFE, 0xFF, 0xFF, 0xFF, 0}}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Deletes a range of {"abcdef", "ghij", "klm", "nop"} and checks the lines and the cursor.
struct DeleteCase {
    const char* name;
    // Same form as in the copy cases: the end column is included, and 0 takes the break before it.
    SelectionRange range;
    std::vector<std::string> after;
    long cursorLine;
    long cursorColumn;
};

class DeleteTable : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteTable, RemovesTheRange) {
    const DeleteCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"abcdef", "ghij", "klm", "nop"});
    // A live selection is set so the test can check that deleteRange clears it.
    view.selection = Selection{c.range.startLine, c.range.startColumn, c.range.endLine, c.range.endColumn};
    ASSERT_TRUE(deleteRange(document, view, c.range, false));
    EXPECT_EQ(qvtest::lineTexts(document), c.after);
    EXPECT_EQ(view.cursorLine, c.cursorLine);
    EXPECT_EQ(view.cursorColumn, c.cursorColumn);
    EXPECT_FALSE(view.selection.active());
    EXPECT_TRUE(document.has(DocFlags::Modified));
}

INSTANTIATE_TEST_SUITE_P(
    Clipboard, DeleteTable,
    testing::Values(DeleteCase{"InsideOneLine", {1, 2, 1, 4}, {"aef", "ghij", "klm", "nop"}, 1, 2},
                    DeleteCase{"AcrossLines", {1, 3, 3, 1}, {"ablm", "nop"}, 1, 3},
                    DeleteCase{"FromColumnOne", {2, 1, 3, 2}, {"abcdef", "m", "nop"}, 2, 1},
                    DeleteCase{"WholeLines", {2, 1, 4, 0}, {"abcdef", "nop"}, 2, 1},
                    DeleteCase{"EndColumnZeroJoinsTheEndLine", {1, 4, 3, 0}, {"abcklm", "nop"}, 1, 4},
                    DeleteCase{"TheLastLineAsAWhole", {4, 1, 5, 0}, {"abcdef", "ghij", "klm"}, 3, 1},
                    DeleteCase{"EverythingLeavesOneEmptyLine", {1, 1, 5, 0}, {""}, 1, 1}),
    [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST(Clipboard, CutThenPasteAtTheSamePlaceRestoresTheLines) {
    // Three shapes: a range ending inside a line, one ending in column 0, and one starting at
    // column 1.
    for (const SelectionRange range : {SelectionRange{1, 3, 3, 1}, SelectionRange{1, 4, 3, 0}, SelectionRange{2, 1, 3, 2}}) {
        Document document;
        ViewState view;
        qvtest::fillDocument(document, view, {"abcdef", "ghij", "klm", "nop"});
        const ClipContent cut = copyRange(document, range);
        // Delete leaves the cursor at the range start, which is where the cut content must go back
        // for the lines to come out unchanged.
        ASSERT_TRUE(deleteRange(document, view, range, true));
        ASSERT_EQ(pasteContent(document, view, cut, true), PasteResult::Pasted);
        EXPECT_EQ(qvtest::lineTexts(document), (std::vector<std::string>{"abcdef", "ghij", "klm", "nop"}))
            << "range from line " << range.startLine << " column " << range.startColumn;
    }
}

TEST(Clipboard, DeleteMovesTheTopLineOffTheRemovedLines) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"1", "2", "3", "4", "5", "6"});
    document.topLine = 4;
    ASSERT_TRUE(deleteRange(document, view, wholeLines(3, 6), false));
    EXPECT_EQ(document.topLine, 2u);
    EXPECT_EQ(document.lineCount(), 2u);
}

TEST(Clipboard, APasteThePoolCannotHoldChangesNothing) {
    Document document(4096, 64 * 1024);
    ViewState view;
    qvtest::fillDocument(document, view, {"abc", "def"});
    view.cursorLine = 1;
    view.cursorColumn = 2;
    ClipContent big;
    // Eight records of 16 KiB, 128 KiB in all, twice the 64 * 1024 given to the document.
    for (int i = 0; i < 8; ++i) big.records.push_back(Bytes(16 * 1024, 'x'));
    // The refusal must leave everything as it was: the lines, the Modified flag and the cursor are
    // all checked below.
    EXPECT_EQ(pasteContent(document, view, big, true), PasteResult::NoMemory);
    EXPECT_EQ(qvtest::lineTexts(document), (std::vector<std::string>{"abc", "def"}));
    EXPECT_FALSE(document.has(DocFlags::Modified));
    EXPECT_EQ(view.cursorLine, 1);
    EXPECT_EQ(view.cursorColumn, 2);
}

}  // namespace
}  // namespace qv
