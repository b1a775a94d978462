// The editor relay's names and argument words: pipe names from cookies, titles with
// their origin, the record-format options, and titles that try to end early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conn/editor_command_line.h"
#include "shared/connection_block.h"

namespace {

using Words = std::vector<std::string>;

// Pipe names end in the cookie split into thousands and a three-digit remainder, with the
// thousands zero-padded to at least four digits: 131072 gives "F0131.072" and 0 gives "F0000.000",
// while 0xFFFFFFFF gives "F4294967.295", wider and not cut. The process id is zero-padded to seven
// digits, so 4711 becomes "P0004711"; neither part ever holds a blank.
TEST(EditorPipeName, CookieIsZeroPaddedThousandthsAndNeverHoldsABlank) {
    EXPECT_EQ(qv::editorPipeName(4711, 123456789), "\\PIPE\\P0004711\\WINEDIT\\F123456.789");
    EXPECT_EQ(qv::editorPipeName(4711, 131072), "\\PIPE\\P0004711\\WINEDIT\\F0131.072");
    EXPECT_EQ(qv::editorPipeName(4711, 0), "\\PIPE\\P0004711\\WINEDIT\\F0000.000");
    EXPECT_EQ(qv::editorPipeName(1234567, 0xFFFFFFFFu), "\\PIPE\\P1234567\\WINEDIT\\F4294967.295");
    EXPECT_EQ(qv::editorPipeName(7, 1000000), "\\PIPE\\P0000007\\WINEDIT\\F1000.000");
}

// One row per case: kind and blockName feed connectionOrigin, clientTitle feeds both editorTitle
// and isEditTitle, and recordLength with flags feeds editorOptions.
struct CommandLineCase {
    const char* name;
    uint16_t kind;
    const char* blockName;
    const char* clientTitle;
    uint16_t recordLength;
    uint16_t flags;
    Words expected;  // with "PIPE" standing for the pipe name
};

class EditorCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(EditorCommandLine, WordsAsTheEditorReceivesThem) {
    const CommandLineCase& c = GetParam();
    const std::string pipe = qv::editorPipeName(42, 131072);
    const std::string title = qv::editorTitle(c.clientTitle, qv::connectionOrigin(c.kind, c.blockName));
    // Only flags equal to exactly 0x0020 count as EBCDIC, so 0x0021 in the
    // OtherFlagBitsAreNotEbcdic case does not.
    const std::string options = qv::editorOptions(c.recordLength, c.flags == 0x0020, qv::isEditTitle(c.clientTitle));
    Words expected = c.expected;
    for (std::string& word : expected)
        if (word == "PIPE") word = pipe;
    EXPECT_EQ(qv::editorArguments(title, options, pipe), expected);
}

// Record length 0 and 0xFFFF both give "/L:V4", and any other length gives "/L:F<n>", with "!"
// only when fixed and EBCDIC ("/L:F80!"). A title that isEditTitle rejects, whether "Browse",
// lower-case "edit" or no title at all, adds "/NOSAVE". The origin is "LOCAL" for a named pipe
// whatever its block name, the host up to its first blank for TCP/IP, and the part after the dot
// for APPC.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorCommandLine,
    testing::Values(
        CommandLineCase{"LocalTextEdit", qv::KIND_NPIPE, "\\PIPE\\QUORVANE\\P0000042", "Edit - data.txt", 0, 0,
                        {"'Edit", "-", "data.txt", "[LOCAL]'", "/L:V4", "PIPE"}},
        CommandLineCase{"TcpIpHostUpToItsBlank", qv::KIND_TCPIP, "host.example.org 7000", "Edit - A.B", 0xFFFF, 0,
                        {"'Edit", "-", "A.B", "[host.example.org]'", "/L:V4", "PIPE"}},
        CommandLineCase{"FixedEbcdicBrowse", qv::KIND_TCPIP, "mvs1", "Browse - SYS1.DATA", 80, 0x0020,
                        {"'Browse", "-", "SYS1.DATA", "[mvs1]'", "/L:F80!", "/EBCDIC", "/NOSAVE", "PIPE"}},
        CommandLineCase{"VariableEbcdicEdit", qv::KIND_NPIPE, "", "Edit - X", 0, 0x0020,
                        {"'Edit", "-", "X", "[LOCAL]'", "/L:V4", "/EBCDIC", "PIPE"}},
        CommandLineCase{"OtherFlagBitsAreNotEbcdic", qv::KIND_NPIPE, "", "Edit - X", 133, 0x0021,
                        {"'Edit", "-", "X", "[LOCAL]'", "/L:F133", "PIPE"}},
        CommandLineCase{"AppcNameAfterItsDot", qv::KIND_APPC, "NETA.LU01", "Edit - F", 0, 0,
                        {"'Edit", "-", "F", "[LU01]'", "/L:V4", "PIPE"}},
        CommandLineCase{"AppcNameWithoutDot", qv::KIND_APPC, "LU01", "Edit - F", 0, 0,
                        {"'Edit", "-", "F", "[LU01]'", "/L:V4", "PIPE"}},
        CommandLineCase{"NoTitle", qv::KIND_NPIPE, "", "", 0, 0, {"/L:V4", "/NOSAVE", "PIPE"}},
        CommandLineCase{"OnlyBlanksIsNoTitle", qv::KIND_NPIPE, "", "   ", 80, 0, {"/L:F80", "/NOSAVE", "PIPE"}},
        CommandLineCase{"LowerCaseEditIsABrowse", qv::KIND_NPIPE, "", "edit - x", 0, 0,
                        {"'edit", "-", "x", "[LOCAL]'", "/L:V4", "/NOSAVE", "PIPE"}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

// The editor takes the words from the first one (opened by "'") up to the first that
// ends with "'" as its title; the rest are options and file names.
struct SplitTitle {
    // The title words rejoined with single blanks, without the opening and closing quote.
    std::string title;
    // The words after the closing one: options and the pipe name.
    Words rest;
};
// Example: {"'Edit", "-", "x", "[LOCAL]'", "/L:V4", pipe} gives the title "Edit - x [LOCAL]" and
// the rest {"/L:V4", pipe}.
SplitTitle splitAsTheEditorDoes(const Words& words) {
    SplitTitle split;
    size_t at = 0;
    for (; at < words.size(); ++at) {
        const std::string& word = words[at];
        std::string piece = at == 0 ? word.substr(1) : word;
        // A first word that is only "'" is the opening quote itself, so it cannot also close the
        // title.
        const bool last = !word.empty() && word.back() == '\'' && (at > 0 || word.size() > 1);
        if (last) piece.pop_back();
        split.title += (at == 0 ? "" : " ") + piece;
        if (last) break;
    }
    // `at` is the index of the closing word, so the rest starts one past it.
    split.rest.assign(words.begin() + std::ptrdiff_t(at + 1), words.end());
    return split;
}

// Each hostile title must come back from the split exactly as editorTitle built it, with nothing
// but the options and the pipe left over. This proves that no quote inside a client title can
// close it early or turn its words into options.
TEST(EditorTitle, QuotesInsideTheTitleCannotEndItOrSmuggleWords) {
    const std::string pipe = qv::editorPipeName(42, 7);
    const char* hostile[] = {"Edit - it' /L:F1 \\PIPE\\X' /EBCDIC", "Edit - '", "Browse - a'", "' /NOSAVE",
                             "Edit - O'Brien's file'", "Edit - x '' y", "'"};
    for (const char* clientTitle : hostile) {
        SCOPED_TRACE(clientTitle);
        const bool edit = qv::isEditTitle(clientTitle);
        const std::string title = qv::editorTitle(clientTitle, " [LOCAL]");
        const std::string options = qv::editorOptions(0, false, edit);
        const SplitTitle split = splitAsTheEditorDoes(qv::editorArguments(title, options, pipe));
        EXPECT_EQ(split.title, title);
        Words expectedRest = {"/L:V4"};
        if (!edit) expectedRest.push_back("/NOSAVE");
        expectedRest.push_back(pipe);
        EXPECT_EQ(split.rest, expectedRest);
        // The origin always survives at the end, 8 bytes for " [LOCAL]".
        EXPECT_EQ(title.substr(title.size() - 8), " [LOCAL]");
    }
    // A quote that ends a word inside the title becomes a backquote, since that quote would
    // otherwise close the title.
    EXPECT_EQ(qv::editorTitle("Edit - it' x", " [LOCAL]"), "Edit - it` x [LOCAL]");
    // A quote inside a word, as in "O'Brien", is left as it is.
    EXPECT_EQ(qv::editorTitle("Edit - O'Brien", " [LOCAL]"), "Edit - O'Brien [LOCAL]");
}

// The cut shortens only the client's part, so the title is exactly EDITOR_TITLE_LIMIT long and
// still starts with "Edit - " and ends with the whole origin.
TEST(EditorTitle, LongTitlesAreCutKeepingTheOriginAndWholeCharacters) {
    const std::string origin = " [host.example.org]";
    const std::string ascii = qv::editorTitle("Edit - " + std::string(400, 'a'), origin);
    EXPECT_EQ(ascii.size(), qv::EDITOR_TITLE_LIMIT);
    EXPECT_EQ(ascii.substr(ascii.size() - origin.size()), origin);
    EXPECT_EQ(ascii.substr(0, 7), "Edit - ");

    std::string accented = "Edit - ";
    for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";  // é
    const std::string cut = qv::editorTitle(accented, " [LOCAL]");
    ASSERT_LE(cut.size(), qv::EDITOR_TITLE_LIMIT);
    const std::string own = cut.substr(0, cut.size() - 8);
    // Each "é" is two bytes, so an even byte count after the seven bytes of "Edit - " means no
    // character was split, and the last byte is the second byte of an "é".
    EXPECT_EQ((own.size() - 7) % 2, 0u) << "a character was split";
    EXPECT_EQ(uint8_t(own.back()), 0xA9);

    // A cut that leaves a trailing blank or a word-ending quote is tidied as well.
    const std::string quoted = qv::editorTitle(std::string(244, 'b') + " x'yz", " [LOCAL]");
    // Here the cut falls just after the quote in "x'yz", so that quote now ends a word and becomes
    // "`".
    EXPECT_EQ(quoted, std::string(244, 'b') + " x` [LOCAL]");
    const std::string blank = qv::editorTitle(std::string(246, 'b') + " xyz", " [LOCAL]");
    // Here the cut falls just after the blank before "xyz", and the trailing blank is dropped.
    EXPECT_EQ(blank, std::string(246, 'b') + " [LOCAL]");
}

}  // namespace
