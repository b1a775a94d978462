// The editor's command line: titles over several words, options in any case, pipe
// names and their default format, file names beginning with "/", EBCDIC code pages
// ("/CP:n"), and refused values.
#include <gtest/gtest.h>

#include "editor/command_line.h"

namespace qv {
namespace {

// One parse: the words as typed and everything expected back, with no error.
struct CommandCase {
    const char* name;
    std::vector<std::string> words;
    std::optional<std::string> title;
    std::optional<std::string> fileName;
    // DocFlags bits set by options such as /EBCDIC and /NOSAVE.
    uint8_t flags;
    RecordFormat format;
    bool pipeMode;
};

class CommandLineTable : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTable, Parses) {
    const CommandCase& c = GetParam();
    const CommandLine got = parseCommandLine(c.words);
    // The error text is streamed so a failed parse says why.
    ASSERT_TRUE(got.ok()) << got.error;
    EXPECT_EQ(got.title, c.title);
    EXPECT_EQ(got.fileName, c.fileName);
    EXPECT_EQ(got.flags, c.flags);
    EXPECT_EQ(got.format.fixed, c.format.fixed);
    EXPECT_EQ(got.format.delimiter, c.format.delimiter);
    EXPECT_EQ(got.format.absolute, c.format.absolute);
    EXPECT_EQ(got.format.recordLength, c.format.recordLength);
    EXPECT_EQ(got.pipeMode, c.pipeMode);
}

// The default format: variable records split at CR LF.
const RecordFormat CRLF{};
// Field order is record length, fixed, delimiter, absolute; for header records the length is the
// header's size in bytes, 4 unless /L:Vn gives another.
const RecordFormat HEADER4{4, false, Delimiter::Header, false};
const RecordFormat HEADER2{2, false, Delimiter::Header, false};
// /L:F with no length or a length of 0 means fixed records of 80 bytes.
const RecordFormat FIXED80{80, true, Delimiter::CrLf, false};
// A pipe name: kept whole as the file name, and it switches pipe mode on.
const std::string PIPE = "\\PIPE\\P0000042\\WINEDIT\\F123456.789";

// Quoted words join into one title with single spaces until a word ends in a quote, or to the end.
// /L:F99999 is held to 32760 rather than refused, and a trailing "!" sets absolute. Later options
// replace earlier ones (VLF then VCRLF gives CR LF); a pipe gets four-byte headers unless /L:Vn
// comes on either side of it; any word not matching an option whole, such as /NONEWS or /l/data,
// is a file name.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTable,
    testing::Values(
        CommandCase{"TitleOverWords", {"'My", "data'", "file.txt"}, "My data", "file.txt", 0, CRLF, false},
        CommandCase{"TitleOfThreeWords", {"'My", "and", "data'", "f"}, "My and data", "f", 0, CRLF, false},
        CommandCase{"SingleWordTitle", {"'solo'"}, "solo", std::nullopt, 0, CRLF, false},
        CommandCase{"UnclosedTitleTakesTheRest", {"'a", "b", "c"}, "a b c", std::nullopt, 0, CRLF, false},
        CommandCase{"LoneQuoteOpensTheTitle", {"'", "Edit", "x'", "f"}, "Edit x", "f", 0, CRLF, false},
        CommandCase{"LoneQuoteAlone", {"'"}, std::nullopt, std::nullopt, 0, CRLF, false},
        CommandCase{"OptionsInLowerCase", {"/l:f", "/ebcdic", "f"}, std::nullopt, "f", DocFlags::Ebcdic, FIXED80, false},
        CommandCase{"FixedAboveTheLimit", {"/L:F99999"}, std::nullopt, std::nullopt, 0,
                    RecordFormat{32760, true, Delimiter::CrLf, false}, false},
        CommandCase{"FixedAbsolute", {"/L:F133!"}, std::nullopt, std::nullopt, 0,
                    RecordFormat{133, true, Delimiter::CrLf, true}, false},
        CommandCase{"FixedZeroIsEighty", {"/L:F0"}, std::nullopt, std::nullopt, 0, FIXED80, false},
        CommandCase{"VariableLf", {"/L:VLF"}, std::nullopt, std::nullopt, 0, RecordFormat{0, false, Delimiter::Lf, false},
                    false},
        CommandCase{"VariableCrLf", {"/L:VLF", "/L:VCRLF"}, std::nullopt, std::nullopt, 0, CRLF, false},
        CommandCase{"HeaderDefault", {"/L:V"}, std::nullopt, std::nullopt, 0, HEADER4, false},
        CommandCase{"PipeGetsFourByteHeaders", {PIPE}, std::nullopt, PIPE, 0, HEADER4, true},
        CommandCase{"HeaderBeforePipe", {"/L:V2", PIPE}, std::nullopt, PIPE, 0, HEADER2, true},
        CommandCase{"HeaderAfterPipe", {PIPE, "/L:V2"}, std::nullopt, PIPE, 0, HEADER2, true},
        CommandCase{"FixedBeforePipe", {"/L:F80!", "/EBCDIC", PIPE, "/NOSAVE"}, std::nullopt, PIPE,
                    DocFlags::Ebcdic | DocFlags::NoSave, RecordFormat{80, true, Delimiter::CrLf, true}, true},
        CommandCase{"PipeNameNeedsExactCase", {"\\pipe\\x"}, std::nullopt, "\\pipe\\x", 0, CRLF, false},
        CommandCase{"AllFlags", {"/NONEW", "/noopen", "/NoSave", "/NOSAVEAS"}, std::nullopt, std::nullopt,
                    DocFlags::NoNew | DocFlags::NoOpen | DocFlags::NoSave | DocFlags::NoSaveAs, CRLF, false},
        CommandCase{"NoNewWithFile", {"/NONEW", "f.txt"}, std::nullopt, "f.txt", DocFlags::NoNew, CRLF, false},
        CommandCase{"OptionsComparedWhole", {"/NONEWS"}, std::nullopt, "/NONEWS", 0, CRLF, false},
        CommandCase{"AbsolutePathIsAFileName", {"/home/ann/data.txt"}, std::nullopt, "/home/ann/data.txt", 0, CRLF,
                    false},
        CommandCase{"PathStartingWithL", {"/l/data"}, std::nullopt, "/l/data", 0, CRLF, false},
        CommandCase{"LaterNameWins", {"a", "b"}, std::nullopt, "b", 0, CRLF, false}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, RefusesLengthsOutsideTheLimits) {
    // Fixed lengths below 8 and header sizes outside 1 to 4 are refused, unlike fixed lengths
    // above 32760.
    for (const char* word : {"/L:F7", "/L:F1", "/L:F-5", "/l:f7!", "/L:V5", "/L:V99", "/L:V-1"}) {
        const CommandLine got = parseCommandLine({word, "file"});
        EXPECT_FALSE(got.ok()) << word;
        // The error quotes the word, but a lower-case /l:f option appears upper-cased as /L:F.
        EXPECT_NE(got.error.find(std::string(word).substr(0, 4) == "/l:f" ? "/L:F" : word), std::string::npos)
            << got.error;
    }
    EXPECT_NE(parseCommandLine({"/L:F7"}).error.find("between 8 and 32760"), std::string::npos);
    EXPECT_NE(parseCommandLine({"/L:V5"}).error.find("1 to 4"), std::string::npos);
    // The limits themselves are accepted.
    EXPECT_TRUE(parseCommandLine({"/L:F8", "/L:V4"}).ok());
}

TEST(CommandLine, CodePageMakesTheFileEbcdic) {
    // Option case and leading zeros don't matter: /CP:37 and /CP:037 both give page 37.
    for (const auto& [word, number] : {std::pair{"/CP:273", 273}, std::pair{"/cp:1141", 1141}, std::pair{"/CP:037", 37},
                                       std::pair{"/CP:37", 37}, std::pair{"/CP:1047", 1047}}) {
        const CommandLine got = parseCommandLine({word, "data.txt"});
        ASSERT_TRUE(got.ok()) << word << ": " << got.error;
        EXPECT_EQ(got.ebcdicPage, std::optional<uint16_t>(uint16_t(number))) << word;
        // Only the Ebcdic flag is set.
        EXPECT_EQ(got.flags, DocFlags::Ebcdic) << word;
        EXPECT_EQ(got.fileName, "data.txt") << word;
    }
    // Plain /EBCDIC leaves the page unset, which means the standard table.
    EXPECT_EQ(parseCommandLine({"/EBCDIC", "f"}).ebcdicPage, std::nullopt) << "the standard table";
}

TEST(CommandLine, RefusesAnUnknownCodePage) {
    // Besides unlisted numbers and empty, non-digit and negative values, 65809 is refused although
    // it leaves 273 when taken modulo 65536, so the value is not cut to 16 bits before the check.
    for (const char* word : {"/CP:1234", "/CP:0", "/CP:", "/CP:27X", "/CP:-273", "/CP:273273", "/CP:65809"}) {
        const CommandLine got = parseCommandLine({word, "file"});
        EXPECT_FALSE(got.ok()) << word;
        // rfind at position 0 tests that the error starts with the word and then the list of
        // pages.
        EXPECT_EQ(got.error.rfind(std::string(word) + ": the EBCDIC code page must be one of 037, 273, 277,", 0), 0u)
            << got.error;
        EXPECT_NE(got.error.find("1047, 1140, 1141,"), std::string::npos) << got.error;
    }
}

TEST(CommandLine, AppliesToADocument) {
    // With /L:F100! the fixed record length is 100.
    const CommandLine got = parseCommandLine({"'T'", "/EBCDIC", "/L:F100!", "f"});
    Document document;
    // A stale longest length, which applying the command line resets to 0.
    document.longestLength = 7;
    applyCommandLine(got, document);
    EXPECT_EQ(document.title, "T");
    EXPECT_EQ(document.fileName, "f");
    EXPECT_TRUE(document.has(DocFlags::Ebcdic));
    EXPECT_EQ(document.format.recordLength, 100);
    // minCapacity comes out as 80 here, not the record length of 100.
    EXPECT_EQ(document.minCapacity, 80u);
    EXPECT_EQ(document.longestLength, 0u);
    // \PIPE followed by a backslash and a name is a pipe name; \PIPE alone is not.
    EXPECT_TRUE(isPipeName("\\PIPE\\x"));
    EXPECT_FALSE(isPipeName("\\PIPE"));
}

}  // namespace
}  // namespace qv
