// Find and replace without a window: searches forwards and backwards from the cursor
// (a match under the cursor skipped, the ends of lines, the first and last line), hex
// patterns with an odd digit, case folding under ASCII, EBCDIC and a national EBCDIC
// code page (a text the page cannot store finds nothing), counting overlapping
// occurrences, replacing the selection and every occurrence, and a replacement that
// would grow a line beyond 32760 bytes refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_lines.h"
#include "editor/find_replace.h"
#include "typed_text.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;
using qvtest::latin1;

// One search: the document's rows, the typed pattern text with its FindOptions bits, the
// translation and direction, the cursor before and the match expected after. Columns are 1-based
// and cursor column 0 lies before the first byte, so a forward search from it can find column 1. A
// row that gives no page number uses the standard EBCDIC page.
struct SearchCase {
    const char* name;
    std::vector<std::string> lines;
    std::string text;
    uint8_t options;
    Translation translation;
    SearchDirection direction;
    long cursorLine, cursorColumn;
    long foundLine, foundColumn;  // 0: not found
    uint16_t ebcdicNumber = STANDARD_EBCDIC_PAGE;
};

class SearchTable : public testing::TestWithParam<SearchCase> {};

// A miss must leave the cursor where it was and no selection; a hit puts the cursor on the first
// byte of the match and selects the match on its own row.
TEST_P(SearchTable, CursorAndSelection) {
    const SearchCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, c.lines);
    view.cursorLine = c.cursorLine;
    view.cursorColumn = c.cursorColumn;
    ASSERT_NE(ebcdicPage(c.ebcdicNumber), nullptr);
    const std::optional<SearchPattern> made =
        searchPattern(latin1(c.text), c.options, translatingPage(c.translation, c.ebcdicNumber));
    ASSERT_TRUE(made.has_value());
    const SearchPattern& pattern = *made;
    const bool found = searchOnce(document, view, pattern, c.direction);
    ASSERT_EQ(found, c.foundLine != 0);
    if (!found) {
        EXPECT_EQ(view.cursorLine, c.cursorLine);
        EXPECT_EQ(view.cursorColumn, c.cursorColumn);
        EXPECT_FALSE(view.selection.active());
        return;
    }
    EXPECT_EQ(view.cursorLine, c.foundLine);
    EXPECT_EQ(view.cursorColumn, c.foundColumn);
    // The selection ends on the match's last byte, counted from the pattern's bytes rather than
    // the typed text: a hit at column 4 of a three-byte pattern ends at column 6, while the single
    // hex digit 7 makes no bytes, so its hit at column 2 ends at column 1.
    const long end = c.foundColumn + long(pattern.bytes.size()) - 1;
    EXPECT_EQ(view.selection.anchorLine, c.foundLine);
    EXPECT_EQ(view.selection.anchorColumn, c.foundColumn);
    EXPECT_EQ(view.selection.endLine, c.foundLine);
    EXPECT_EQ(view.selection.endColumn, end);
}

// Short names keep each table row on one or two lines.
constexpr auto F = SearchDirection::Forwards;
constexpr auto B = SearchDirection::Backwards;
constexpr auto A = Translation::Ascii;
constexpr auto E = Translation::Ebcdic;
constexpr uint8_t CS = FindOptions::CaseSensitive;
constexpr uint8_t HX = FindOptions::HexString;

// Forwards, the search starts one column after the cursor, so a match starting under it is
// skipped, and a cursor past a row's end goes on to the next row. Backwards, a match must start
// before the cursor and end within its row, so from column 6 of abcab only column 1 fits; from
// column 1 the search goes to the end of the previous row. No match spans two rows, and nothing
// lies beyond the last row forwards or before row 1 column 1 backwards.
INSTANTIATE_TEST_SUITE_P(
    FindReplace, SearchTable,
    testing::Values(
        SearchCase{"ForwardFromColumnZero", {"abcabc"}, "abc", CS, A, F, 1, 0, 1, 1},
        SearchCase{"ForwardSkipsMatchUnderCursor", {"abcabc"}, "abc", CS, A, F, 1, 1, 1, 4},
        SearchCase{"ForwardAtEndOfLineGoesOn", {"abcabc", "xxabc"}, "abc", CS, A, F, 1, 4, 2, 3},
        SearchCase{"ForwardCursorBeyondLineGoesOn", {"ab", "ab"}, "ab", CS, A, F, 1, 7, 2, 1},
        SearchCase{"ForwardPatternAtVeryEnd", {"xxxxab"}, "ab", CS, A, F, 1, 2, 1, 5},
        SearchCase{"ForwardNotAcrossLines", {"xa", "bx"}, "ab", CS, A, F, 1, 0, 0, 0},
        SearchCase{"ForwardNothingBelowLastLine", {"ab", "cd"}, "ab", CS, A, F, 2, 1, 0, 0},
        SearchCase{"BackwardStartsBeforeCursor", {"abcabc"}, "abc", CS, A, B, 1, 4, 1, 1},
        SearchCase{"BackwardMatchMustLieWithinLine", {"abcab"}, "abc", CS, A, B, 1, 6, 1, 1},
        SearchCase{"BackwardFromColumnOneGoesToPreviousLine", {"xabx", "ab"}, "ab", CS, A, B, 2, 1, 1, 2},
        SearchCase{"BackwardPreviousLineFromItsEnd", {"abxab", "zz"}, "ab", CS, A, B, 2, 1, 1, 4},
        SearchCase{"BackwardLineOneColumnOneEndsAtOnce", {"ab"}, "ab", CS, A, B, 1, 1, 0, 0},
        SearchCase{"CaseSensitiveMisses", {"ABC"}, "abc", CS, A, F, 1, 0, 0, 0},
        SearchCase{"AsciiFoldingBothSides", {"xxAbC"}, "aBc", 0, A, F, 1, 0, 1, 3},
        SearchCase{"AsciiFoldingLeavesEbcdicLettersAlone", {"\x81\x82\x83"}, "abc", 0, A, F, 1, 0, 0, 0},
        SearchCase{"EbcdicSmallLettersMatchCapitals", {"\x81\x82\x83", "\xC1\xC2\xC3"}, "abc", 0, E, F, 1, 0, 1, 1},
        SearchCase{"EbcdicCapitalsMatchSmallText", {"\x81\x82\x83", "\xC1\xC2\xC3"}, "abc", 0, E, F, 1, 1, 2, 1},
        SearchCase{"EbcdicCaseSensitiveTranslatesOnly", {"\xC1\xC2\xC3", "\x81\x82\x83"}, "abc", CS, E, F, 1, 0, 2, 1},
        // Lines longer than sixteen start columns: the folded search filters them in blocks.
        SearchCase{"FoldedMatchDeepInALongLine", {std::string(37, '.') + "QuOrVaNe...."}, "quorVANE", 0, A, F, 1, 0,
                   1, 38},
        SearchCase{"FoldedFirstAndLastAloneAreNoMatch",
                   {"....q.....e" + std::string(20, '.') + "quorvane" + std::string(17, '.')}, "QUORVANE", 0, A, F, 1,
                   0, 1, 32},
        SearchCase{"FoldedSearchBeginsBehindTheCursor", {"abc" + std::string(30, '-') + "ABC" + std::string(30, '-')},
                   "abc", 0, A, F, 1, 2, 1, 34},
        SearchCase{"FoldedMatchEndingTheLongLine", {std::string(45, '.') + "xyz"}, "XYZ", 0, A, F, 1, 0, 1, 46},
        SearchCase{"EbcdicFoldingInALongLine", {std::string(30, '\x40') + "\x81\xC2\x83" + std::string(20, '\x40')},
                   "abc", 0, E, F, 1, 0, 1, 31},
        // Under 273: Ä 0x4A, ä 0xC0, Ö 0xE0, ö 0x6A.
        SearchCase{"NationalLettersFoldUnder273", {"\xC0\x6A", "x\x4A\xE0"}, "\xE4\xF6", 0, E, F, 1, 1, 2, 2, 273},
        SearchCase{"NationalFoldingInALongLine", {std::string(30, '\x40') + "\xC0\x6A" + std::string(20, '\x40')},
                   "\xC4\xD6", 0, E, F, 1, 0, 1, 31, 273},
        SearchCase{"NationalCaseSensitive", {"x\x4A\xC0"}, "\xE4", CS, E, F, 1, 0, 1, 3, 273},
        SearchCase{"BraceIsNotTheStandardByteUnder273", {"\x4A\xC0"}, "{", 0, E, F, 1, 0, 0, 0, 273},
        // A punctuation byte of the pattern finds the candidates; each is then compared whole.
        SearchCase{"RareByteCandidatesComparedWhole", {"a@x b@y A@Y"}, "a@y", 0, A, F, 1, 0, 1, 9},
        SearchCase{"RareByteFirstInThePattern", {"x.ab .Ab"}, ".AB", CS, A, F, 1, 0, 0, 0},
        SearchCase{"RareByteLastBeforeTheCursorIsSkipped", {"ab. ab."}, "AB.", 0, A, F, 1, 1, 1, 5},
        SearchCase{"RareByteAtTheLineEnd", {std::string(40, 'q') + "q;"}, "q;", CS, A, F, 1, 0, 1, 41},
        SearchCase{"HexPairsEitherCase", {"x\xC1\xC2y"}, "c1C2", HX, A, F, 1, 0, 1, 2},
        SearchCase{"HexOddDigitDropped", {"\xC2\xC1"}, "C1C", HX, A, F, 1, 0, 1, 2},
        SearchCase{"HexNotFolded", {"\x81"}, "C1", HX, E, F, 1, 0, 0, 0},
        SearchCase{"HexSingleDigitMatchesFirstColumnExamined", {"abc"}, "7", HX, A, F, 1, 1, 1, 2},
        SearchCase{"HexZeroByte", {std::string("a\0b", 3)}, "00", HX, A, F, 1, 0, 1, 2}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Hex pairs take digits of either case and drop a trailing odd digit, so a single digit gives no
// bytes; g and a full-width digit are not hex digits, while an empty text is hex text. Without
// CaseSensitive the standard EBCDIC pattern for aB is the bytes C1 C2, while the replacement keeps
// each letter's case as 81 C2, and a hex replacement is taken as bytes. A character the page
// cannot store gives neither a pattern nor a replacement.
TEST(FindPattern, HexPairsAndTextBytes) {
    EXPECT_EQ(hexPairs(U"c1C2"), (Bytes{0xC1, 0xC2}));
    EXPECT_EQ(hexPairs(U"C1C"), (Bytes{0xC1}));
    EXPECT_EQ(hexPairs(U"9"), Bytes{});
    EXPECT_TRUE(isHexText(U"09afAF"));
    EXPECT_TRUE(isHexText(U""));
    EXPECT_FALSE(isHexText(U"0g"));
    EXPECT_FALSE(isHexText(U"0\uFF10")) << "a full-width digit";
    const CodePage& standard = *ebcdicPage(STANDARD_EBCDIC_PAGE);
    EXPECT_EQ(searchPattern(U"aB", 0, standard)->bytes, (Bytes{0xC1, 0xC2}));
    EXPECT_EQ(replacementBytes(U"aB", 0, standard), (Bytes{0x81, 0xC2}));
    EXPECT_EQ(replacementBytes(U"aB", 0, asciiPage()), (Bytes{'a', 'B'}));
    EXPECT_EQ(replacementBytes(U"4142", HX, standard), (Bytes{0x41, 0x42}));
    ASSERT_NE(ebcdicPage(1141), nullptr);
    EXPECT_EQ(replacementBytes(U"€ä", 0, *ebcdicPage(1141)), (Bytes{0x9F, 0xC0}));
    EXPECT_EQ(searchPattern(U"€", 0, *ebcdicPage(273)), std::nullopt) << "273 has no euro sign";
    EXPECT_EQ(replacementBytes(U"x€", 0, asciiPage()), std::nullopt);
}

// countAll counts overlapping matches over the whole document whatever the cursor: aa occurs at
// columns 1, 2 and 3 of aaaa and at column 2 of xaa, giving 4. It then moves the cursor to the
// first occurrence, row 2 column 1, selecting it to column 2; with no occurrence the cursor stays
// put.
TEST(FindCount, OverlappingOccurrencesAndFirstSelected) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"zz", "aaaa", "xaa"});
    view.cursorLine = 3;
    view.cursorColumn = 2;
    EXPECT_EQ(countAll(document, view, *searchPattern(U"aa", CS, asciiPage())), 4);
    EXPECT_EQ(view.cursorLine, 2);
    EXPECT_EQ(view.cursorColumn, 1);
    EXPECT_EQ(view.selection.endColumn, 2);

    // A fresh view drops the selection the first count made.
    view = ViewState{};
    view.cursorLine = 3;
    view.cursorColumn = 2;
    EXPECT_EQ(countAll(document, view, *searchPattern(U"q", CS, asciiPage())), 0);
    EXPECT_EQ(view.cursorLine, 3);
    EXPECT_EQ(view.cursorColumn, 2);
}

struct ReplaceAllCase {
    const char* name;
    std::vector<std::string> lines;
    std::string find, replace;
    uint8_t options;
    long replaced;
    std::vector<std::string> after;
};

class ReplaceAllTable : public testing::TestWithParam<ReplaceAllCase> {};

TEST_P(ReplaceAllTable, DocumentAfterwards) {
    const ReplaceAllCase& c = GetParam();
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, c.lines);
    // The replacement bytes are made under the same options as the pattern, so a hex row gives hex
    // for both texts.
    const ReplaceAllResult result = replaceAll(document, view, *searchPattern(latin1(c.find), c.options, asciiPage()),
                                               *replacementBytes(latin1(c.replace), c.options, asciiPage()), {});
    EXPECT_EQ(result.replaced, c.replaced);
    EXPECT_EQ(result.refused, 0);
    EXPECT_EQ(qvtest::lineTexts(document), c.after);
    EXPECT_FALSE(view.selection.active());
    EXPECT_EQ(document.has(DocFlags::Modified), c.replaced > 0);
}

// Replaced text is not searched again, so a by aa doubles each letter once and counts 2; CAT
// without CaseSensitive takes the lowercase words and passes the empty row; and hex 41 against AB
// replaces the first byte by the two bytes of 7A7A, giving zzB.
INSTANTIATE_TEST_SUITE_P(
    FindReplace, ReplaceAllTable,
    testing::Values(ReplaceAllCase{"OneLetterByAnother", {"aaaa"}, "a", "b", CS, 4, {"bbbb"}},
                    ReplaceAllCase{"LetterByTwoCopies", {"aa"}, "a", "aa", CS, 2, {"aaaa"}},
                    ReplaceAllCase{"WordOverLines", {"the cat", "", "cat cat"}, "CAT", "dog", 0, 3,
                                   {"the dog", "", "dog dog"}},
                    ReplaceAllCase{"Shrinking", {"abcabc", "xabc"}, "abc", "Z", CS, 3, {"ZZ", "xZ"}},
                    ReplaceAllCase{"ToEmptyLine", {"ab"}, "ab", "x", CS, 1, {"x"}},
                    ReplaceAllCase{"HexBytes", {"AB"}, "41", "7A7A", HX, 1, {"zzB"}},
                    ReplaceAllCase{"NoneFound", {"abc"}, "q", "z", CS, 0, {"abc"}}),
    [](const testing::TestParamInfo<ReplaceAllCase>& info) { return std::string(info.param.name); });

TEST(FindReplace, ReplacementBeyondLineLimitRefused) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {std::string(REPLACE_LINE_LIMIT - 2, 'x') + "a", "a"});
    // Replacing the selected "a" of the 32759 bytes by three bytes would make the line 32761 bytes long.
    ASSERT_TRUE(searchOnce(document, view, *searchPattern(U"a", CS, asciiPage()), SearchDirection::Forwards));
    EXPECT_EQ(replaceSelection(document, view, Bytes{'b', 'b', 'b'}), ReplaceResult::TooLong);
    EXPECT_EQ(lengthOfLine(document, 1), REPLACE_LINE_LIMIT - 1);
    // A refused replacement changes neither the row nor the selection, so a shorter text can be
    // tried on the same match.
    EXPECT_TRUE(view.selection.active());
    // Two bytes make it exactly 32760 bytes long.
    EXPECT_EQ(replaceSelection(document, view, Bytes{'b', 'b'}), ReplaceResult::Replaced);
    EXPECT_EQ(lengthOfLine(document, 1), REPLACE_LINE_LIMIT);
    // The cursor lands just after the replacement: the selection began at column 32759 and two
    // bytes follow, so column 32761.
    EXPECT_EQ(view.cursorColumn, long(REPLACE_LINE_LIMIT) + 1);
    EXPECT_GE(document.longestLength, REPLACE_LINE_LIMIT);

    view.cursorLine = 1;
    view.cursorColumn = 1;
    // A full row takes no further byte, even inserted at its first column.
    EXPECT_FALSE(insertAtCursor(document, view, Bytes{'y'}));
    EXPECT_EQ(lengthOfLine(document, 1), REPLACE_LINE_LIMIT);

    // Replace All leaves the match of the full line and replaces the one that fits.
    qvtest::fillDocument(document, view, {std::string(REPLACE_LINE_LIMIT - 1, 'x') + "a", "a"});
    const ReplaceAllResult result =
        replaceAll(document, view, *searchPattern(U"a", CS, asciiPage()), Bytes{'b', 'b'}, {});
    EXPECT_EQ(result.replaced, 1);
    EXPECT_EQ(result.refused, 1);
    EXPECT_EQ(qvtest::lineText(document, 2), "bb");
    EXPECT_EQ(lengthOfLine(document, 1), REPLACE_LINE_LIMIT);
}

// With nothing selected the call reports NoSelection and changes nothing. The selection covers
// columns 5 to 7 of row 1, the word two; two bytes replace its three, the row shortens by one, and
// the cursor goes to column 7, just past the new bytes.
TEST(FindReplace, SelectionReplacedInTheMiddleOfALine) {
    Document document;
    ViewState view;
    qvtest::fillDocument(document, view, {"one two three"});
    EXPECT_EQ(replaceSelection(document, view, Bytes{'x'}), ReplaceResult::NoSelection);
    view.selection = Selection{1, 5, 1, 7};
    EXPECT_EQ(replaceSelection(document, view, Bytes{'2', '2'}), ReplaceResult::Replaced);
    EXPECT_EQ(qvtest::lineText(document, 1), "one 22 three");
    EXPECT_EQ(view.cursorColumn, 7);
    EXPECT_FALSE(view.selection.active());
}

}  // namespace
}  // namespace qv
