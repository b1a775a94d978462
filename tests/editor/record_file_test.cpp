// Record files: tables of files and the records they load as, saving in every format,
// round trips over generated files, and saves that fail without touching the original.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/document_file.h"
#include "test_dirs.h"
#include "test_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Builds each record from exactly length bytes, so zero bytes and carriage returns inside a record
// are kept.
std::vector<std::string> recordsOf(const Document& document) {
    std::vector<std::string> records;
    document.lines.forEach([&](const Line& line) {
        records.emplace_back(reinterpret_cast<const char*>(line.text), line.length);
        return true;
    });
    return records;
}

// A default format is variable length and CR-LF delimited, as FormatWords confirms.
RecordFormat crLf() { return RecordFormat{}; }
RecordFormat lf() { return RecordFormat{0, false, Delimiter::Lf, false}; }
// size is the header's byte count, stored as recordLength.
RecordFormat header(int size) { return RecordFormat{size, false, Delimiter::Header, false}; }
// absolute selects padding of short records on save; the delimiter field stays at CR-LF.
RecordFormat fixed(int length, bool absolute = false) { return RecordFormat{length, true, Delimiter::CrLf, absolute}; }

std::string s(const char* bytes, size_t count) { return std::string(bytes, count); }

class RecordFileTest : public testing::Test {
protected:
    // Every path names a file in the scratch directory from makeScratchDir.
    std::string dir = qvtest::makeScratchDir("records");
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Sizes the pool from the named file, discards the view, copies the report out only when
    // asked, and returns the document even when the load fails so that tests can inspect flags and
    // lines.
    std::unique_ptr<Document> load(const std::string& name, const RecordFormat& format, LoadReport* report = nullptr) {
        auto document = std::make_unique<Document>(poolSizeForName(path(name)));
        document->fileName = path(name);
        document->format = format;
        ViewState view;
        const LoadReport got = loadFile(*document, view);
        if (report) *report = got;
        return document;
    }
};

struct LoadCase {
    const char* name;
    RecordFormat format;
    std::string file;
    std::vector<std::string> records;
    // The defaults describe a clean load with no binary switch.
    LoadResult result = LoadResult::Loaded;
    bool binary = false;
};

class LoadTable : public RecordFileTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTable, FileLoadsAsRecords) {
    const LoadCase& c = GetParam();
    qvtest::writeFileBytes(path("in"), c.file);
    LoadReport report;
    auto document = load("in", c.format, &report);
    EXPECT_EQ(report.result, c.result);
    EXPECT_EQ(report.binary, c.binary);
    EXPECT_EQ(recordsOf(*document), c.records);
    // The file stays open after every case, including the one that ends with ReadError.
    EXPECT_TRUE(document->handle.valid());
}

const std::string LONG_LINE(40000, 'L');
const std::string WIDE_LINE(2100, 'w');

// Worked cases: a 0x1A ending a line is dropped, leaving "" when it stands alone; an LF load keeps
// each CR as text; a zero byte near the start marks binary, and the 10 bytes then load as one
// fixed record; the same zero after a 2100-byte first line only cuts its line at "ab"; a
// 40000-byte line splits into 32768 and 7232; 100 bytes as fixed 80 give 80 and 20; a header
// longer than the file, or claiming 0xFFFFFFFF, yields the bytes present, but a file ending inside
// a header is a ReadError.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadTable,
    testing::Values(
        LoadCase{"EmptyFile", crLf(), "", {""}},
        LoadCase{"CrLfLines", crLf(), "abc\r\n\r\ndef\r\n", {"abc", "", "def"}},
        LoadCase{"LastLineWithoutLineEnd", crLf(), "abc\r\ndef", {"abc", "def"}},
        LoadCase{"LoneEndOfFileMark", crLf(), "abc\r\n\x1A", {"abc", ""}},
        LoadCase{"EndOfFileMarkOnALine", crLf(), "abc\x1A\r\nx\r\n", {"abc", "x"}},
        LoadCase{"LfLoadOfCrLfFile", lf(), "a\r\nb\r\n", {"a\r", "b\r"}},
        LoadCase{"LfLines", lf(), "a\nb\n\nc", {"a", "b", "", "c"}},
        LoadCase{"BinaryDetected", crLf(), s("ab\0cd\r\nxyz", 10), {s("ab\0cd\r\nxyz", 10)}, LoadResult::Loaded,
                 true},
        LoadCase{"ZeroAfterTheProbeCutsTheLine", crLf(), WIDE_LINE + "\r\n" + s("ab\0cd\r\nz\r\n", 10),
                 {WIDE_LINE, "ab", "z"}},
        LoadCase{"LongLineInPieces", crLf(), LONG_LINE + "\r\n", {LONG_LINE.substr(0, 32768), LONG_LINE.substr(32768)}},
        LoadCase{"HundredBytesAsFixed80", fixed(80), std::string(100, 'h'), {std::string(80, 'h'), std::string(20, 'h')}},
        LoadCase{"SmallestFixedLength", fixed(8), "12345678abc", {"12345678", "abc"}},
        LoadCase{"TwoByteHeaderOfFive", header(2), s("\0\x05hello", 7), {"hello"}},
        LoadCase{"TwoByteHeaderOfZero", header(2), s("\0\0", 2), {""}},
        LoadCase{"HeadersInARow", header(2), s("\0\x05hello\0\0\0\x01x", 12), {"hello", "", "x"}},
        LoadCase{"OneByteHeaders", header(1), s("\x03" "abc\x00\x01z", 7), {"abc", "", "z"}},
        LoadCase{"FourByteHeader", header(4), s("\0\0\0\x02hi", 6), {"hi"}},
        LoadCase{"HeaderLongerThanTheFile", header(4), s("\0\0\0\x10" "abc", 7), {"abc"}},
        LoadCase{"FileEndsInsideAHeader", header(2), s("\0\x02hi\0", 5), {"hi"}, LoadResult::ReadError},
        LoadCase{"HostileHeaderLength", header(4), s("\xFF\xFF\xFF\xFFxyz", 7), {"xyz"}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Worked: 203 bytes switch to fixed 80 and load as 80, 80 and 43 bytes, and the callback is told
// once.
TEST_F(RecordFileTest, BinaryDetectionSwitchesToFixedEighty) {
    qvtest::writeFileBytes(path("bin"), s("\0\1\2", 3) + std::string(200, 'b'));
    auto document = std::make_unique<Document>();
    document->fileName = path("bin");
    ViewState view;
    int notified = 0;
    const LoadReport report = loadFile(*document, view, [&] { ++notified; });
    EXPECT_TRUE(report.binary);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(document->format.fixed);
    EXPECT_EQ(document->format.recordLength, 80);
    EXPECT_EQ(formatFirstWord(document->format), "Fixed-Arbitrary");
    EXPECT_EQ(formatSecondWord(document->format), "80 byte blocks");
    EXPECT_EQ(document->lineCount(), 3u);
    // Header and fixed formats are never switched.
    LoadReport headerReport;
    load("bin", header(2), &headerReport);
    EXPECT_FALSE(headerReport.binary);
}

TEST_F(RecordFileTest, FormatWords) {
    EXPECT_EQ(formatFirstWord(crLf()), "Variable");
    EXPECT_EQ(formatSecondWord(crLf()), "CR-LF delimited");
    EXPECT_EQ(formatSecondWord(lf()), "LF delimited");
    EXPECT_EQ(formatSecondWord(header(2)), "2 byte header");
    EXPECT_EQ(formatFirstWord(fixed(133, true)), "Fixed-Absolute");
    EXPECT_EQ(formatSecondWord(fixed(133, true)), "133 byte blocks");
}

// Only the last five digits count: "100080" gives 80 and "900133" gives 133, while "999133" gives
// 99133, above the 32760 limit, and "12345678" gives 45678, also above; lengths below 8 and
// non-digits are refused.
TEST(FixedLengthEntry, LastFiveDigitsAndTheLimits) {
    const struct {
        const char* text;
        std::optional<int32_t> length;
    } cases[] = {{"80", 80}, {"8", 8}, {"32760", 32760}, {"100080", 80}, {"900133", 133}, {"999133", std::nullopt}, {"7", std::nullopt},
                 {"32761", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"12345678", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(fixedLengthFromEntry(c.text), c.length) << c.text;
}

// Loading 100 bytes as fixed 80 gives lines of 80 and 20 bytes; arbitrary saves them as they are,
// and absolute pads the 20-byte line with 60 spaces, or with 60 0x40 bytes for an EBCDIC document.
TEST_F(RecordFileTest, HundredBytesSavedBothWays) {
    const std::string original(100, 'h');
    struct SaveCase {
        bool absolute;
        bool ebcdic;
        std::string expected;
    } cases[] = {
        {false, false, original},
        {true, false, original + std::string(60, ' ')},
        {true, true, original + std::string(60, '\x40')},
    };
    for (const SaveCase& c : cases) {
        // The file is written again each round because the previous save changed it.
        qvtest::writeFileBytes(path("h"), original);
        auto document = load("h", fixed(80, c.absolute));
        if (c.ebcdic) document->flags |= DocFlags::Ebcdic;
        EXPECT_TRUE(hasWrongLengthLines(*document));  // the 20-byte line
        ASSERT_TRUE(saveFile(*document).ok());
        EXPECT_EQ(qvtest::readFileBytes(path("h")), c.expected);
    }
}

// 160 bytes load as two full 80-byte lines, so nothing is wrong until an empty line is inserted;
// the save pads that line to 80 spaces, making 240 bytes.
TEST_F(RecordFileTest, WrongLengthCheckLooksAtLengthAndCapacity) {
    qvtest::writeFileBytes(path("w"), std::string(160, 'w'));
    auto document = load("w", fixed(80, true));
    EXPECT_FALSE(hasWrongLengthLines(*document));
    ASSERT_TRUE(insertAfter(*document, 2));  // an empty line: capacity 0
    EXPECT_TRUE(hasWrongLengthLines(*document));
    ASSERT_TRUE(saveFile(*document).ok());
    EXPECT_EQ(qvtest::readFileBytes(path("w")), std::string(160, 'w') + std::string(80, ' '));
}

// Files built record by record for a format, that load and save back to the same bytes.
std::string encode(const RecordFormat& format, const std::vector<std::string>& records) {
    std::string file;
    for (const std::string& record : records) {
        if (format.fixed) {
            file += record;
        } else if (format.delimiter == Delimiter::Header) {
            for (int i = format.recordLength - 1; i >= 0; --i) file += char(record.size() >> (8 * i));
            file += record;
        } else {
            file += record + (format.delimiter == Delimiter::CrLf ? "\r\n" : "\n");
        }
    }
    return file;
}

std::vector<std::string> generateRecords(const RecordFormat& format, std::mt19937& random) {
    std::vector<std::string> records;
    const int count = 1 + int(random() % 60);
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += char(b);
    for (int i = 0; i < count; ++i) {
        size_t length;
        // Fixed records take the exact length and a 1-byte header caps lengths at 255; other
        // formats mix lengths up to 2999 (one in three) with short ones below 90.
        if (format.fixed) length = size_t(format.recordLength);
        else if (format.delimiter == Delimiter::Header && format.recordLength == 1) length = random() % 256;
        else length = random() % 3 == 0 ? random() % 3000 : random() % 90;
        std::string record;
        for (size_t j = 0; j < length; ++j) record += char(random() % 256);
        // The first record of header and fixed formats starts with the byte values 0 to 255 in
        // order, cut to its length but never below one byte, so every byte value passes through a
        // load and a save when the record is long enough.
        if (i == 0 && !isDelimitedText(format)) record = (everyByte + record).substr(0, std::max(length, size_t(1)));
        if (isDelimitedText(format)) {
            // Delimited lines hold no 0x00 and no line feed, and do not end with 0x1A.
            for (char& c : record)
                if (c == '\0' || c == '\n') c = 'n';
            if (!record.empty() && record.back() == '\x1A') record.back() = 'e';
        }
        records.push_back(record);
    }
    // An arbitrary fixed file may end with a short record of 1 to recordLength bytes, which saves
    // back as it is; absolute files keep every record full.
    if (format.fixed && !format.absolute) records.back().resize(1 + random() % size_t(format.recordLength));
    return records;
}

// Ten formats, six rounds each, seed 42: every generated file must load as its records and save
// back byte for byte; records are compared before bytes, which tells a load fault from a save
// fault.
TEST_F(RecordFileTest, LoadThenSaveGivesTheSameBytes) {
    const RecordFormat formats[] = {crLf(),    lf(),      header(1),       header(2),       header(3),
                                    header(4), fixed(80), fixed(8, false), fixed(256, true), fixed(32760, true)};
    std::mt19937 random(42);
    for (const RecordFormat& format : formats) {
        for (int round = 0; round < 6; ++round) {
            const std::vector<std::string> records = generateRecords(format, random);
            const std::string file = encode(format, records);
            qvtest::writeFileBytes(path("rt"), file);
            auto document = load("rt", format);
            ASSERT_EQ(recordsOf(*document), records) << formatSecondWord(format) << " round " << round;
            ASSERT_TRUE(saveFile(*document).ok());
            ASSERT_EQ(qvtest::readFileBytes(path("rt")), file) << formatSecondWord(format) << " round " << round;
        }
    }
}

// Two hundred 1000-byte lines make the save far larger than the 64 KiB limit set below.
TEST_F(RecordFileTest, FailedSaveLeavesTheOriginal) {
    const std::string original = "the original\r\n";
    qvtest::writeFileBytes(path("keep"), original);
    auto document = load("keep", crLf());
    const std::string big(1000, 'b');
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(document->lines.appendRecord(reinterpret_cast<const uint8_t*>(big.data()), 1000, 80));
    // A file size limit makes the writes fail part way, as a full disk would.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    // SIGXFSZ is ignored, so passing the limit makes the write fail with an error instead of
    // ending the process.
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const SaveReport report = saveFile(*document);
    // The limit and the handler are restored right after the save, before any check, so later
    // saves and tests run without them.
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(report.result, SaveResult::WriteFailed);
    EXPECT_FALSE(report.status.message.empty());
    EXPECT_EQ(qvtest::readFileBytes(path("keep")), original);
    // Only the original file may remain in the directory: the temporary file of the failed save
    // must be gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "temporary file left";
    // The next save, with room again, succeeds.
    ASSERT_TRUE(saveFile(*document).ok());
    // Worked: 14 original bytes plus 200 lines of 1000 bytes and a CR-LF each give 200414 bytes.
    EXPECT_EQ(qvtest::readFileBytes(path("keep")).size(), original.size() + 200 * 1002);
}

// The save goes through the link: the link stays a link, the target gets the new text, and its
// mode 0640 is kept.
TEST_F(RecordFileTest, SaveKeepsPermissionsAndSymbolicLinks) {
    qvtest::writeFileBytes(path("target"), "one\n");
    chmod(path("target").c_str(), 0640);
    fs::create_symlink(path("target"), path("link"));
    auto document = load("link", lf());
    const std::string more = "two";
    ASSERT_TRUE(document->lines.appendRecord(reinterpret_cast<const uint8_t*>(more.data()), 3, 80));
    ASSERT_TRUE(saveFile(*document).ok());
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(qvtest::readFileBytes(path("target")), "one\ntwo\n");
    struct stat info {};
    ASSERT_EQ(stat(path("target").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A file deleted after loading is created again by the save from the loaded lines.
TEST_F(RecordFileTest, FileThatVanishedBeforeTheSaveIsWrittenAgain) {
    qvtest::writeFileBytes(path("gone"), "data\r\n");
    auto document = load("gone", crLf());
    ASSERT_EQ(unlink(path("gone").c_str()), 0);
    ASSERT_TRUE(saveFile(*document).ok());
    EXPECT_EQ(qvtest::readFileBytes(path("gone")), "data\r\n");
    // A directory that vanished cannot be saved into: reported, nothing crashes.
    document->fileName = path("no-such-dir/gone");
    const SaveReport report = saveFile(*document);
    EXPECT_EQ(report.result, SaveResult::CannotOpen);
}

// Only a file that does not exist makes a new document; one that exists but cannot be
// loaded is an error, and its empty document can never be saved over it.
TEST_F(RecordFileTest, MissingFileIsNewAndOneThatCannotBeLoadedIsAnError) {
    fs::create_directory(path("a-directory"));
    struct Case {
        const char* name;
        LoadResult result;
        uint8_t flags;  // NotFound or NoSave
        const char* status;
    };
    // Both cases end with one empty 80-byte line and no open handle; only the flag and the status
    // text tell them apart.
    const Case cases[] = {
        {"missing", LoadResult::NotOpened, DocFlags::NotFound, "New (Not Found)"},
        {"a-directory", LoadResult::Unreadable, DocFlags::NoSave, "Error Loading!"},
    };
    for (const Case& c : cases) {
        LoadReport report;
        auto document = load(c.name, crLf(), &report);
        EXPECT_EQ(report.result, c.result) << c.name;
        // The mask keeps the check on these two flags alone.
        EXPECT_EQ(document->flags & (DocFlags::NotFound | DocFlags::NoSave), c.flags) << c.name;
        EXPECT_FALSE(document->handle.valid());
        EXPECT_EQ(document->lineCount(), 1u);
        EXPECT_EQ(lineByNumber(*document, 1).capacity, 80u);
        EXPECT_EQ(loadStatusText(*document, report.result), c.status) << c.name;
    }
}

TEST_F(RecordFileTest, FileWithoutReadPermissionIsAnErrorAndIsNeverSavedOver) {
    const std::string file = qvtest::makeUnreadableFile(path("locked"), "secret\r\n");
    // makeUnreadableFile returns an empty path when this process could still read the file.
    if (file.empty()) GTEST_SKIP() << "this process can read every file (superuser that cannot drop its rights)";
    LoadReport report;
    auto document = load("locked", crLf(), &report);
    EXPECT_EQ(report.result, LoadResult::Unreadable);
    EXPECT_EQ(report.status.code, EACCES) << report.status.message;
    EXPECT_FALSE(document->has(DocFlags::NotFound)) << "the file exists";
    EXPECT_TRUE(document->has(DocFlags::NoSave));
    EXPECT_EQ(loadStatusText(*document, report.result), "Error Loading!");
    // Even a save that gets past NoSave (Save as onto the same name) leaves it alone.
    const SaveReport saved = saveFile(*document);
    EXPECT_EQ(saved.result, SaveResult::CannotOpen);
    // Read permission comes back only to check that the content is untouched.
    chmod(file.c_str(), 0600);
    EXPECT_EQ(qvtest::readFileBytes(file), "secret\r\n");
}

// A file the user may not write is left alone at save time, although its folder would
// let the replacement be renamed over it: whether it was so when loaded or became so later.
TEST_F(RecordFileTest, SaveLeavesAFileTheUserMayNotWriteAlone) {
    // Round false makes the file read-only before loading, so the load already flags ReadOnly;
    // round true does it after loading, so only the save can notice.
    for (const bool afterLoading : {false, true}) {
        const std::string name = afterLoading ? "later" : "before";
        const std::string original = "one\r\ntwo\r\n";
        qvtest::writeFileBytes(path(name), original);
        std::unique_ptr<Document> document;
        if (afterLoading) document = load(name, crLf());
        // An empty path means this process could still write the file, and the skip ends the whole
        // test.
        if (qvtest::makeUnwritableFile(path(name), original).empty())
            GTEST_SKIP() << "this process can write every file (superuser that cannot drop CAP_DAC_OVERRIDE)";
        ASSERT_EQ(chmod(path(name).c_str(), 0400), 0);
        if (!afterLoading) {
            document = load(name, crLf());
            EXPECT_TRUE(document->has(DocFlags::ReadOnly)) << name;
        }
        ASSERT_TRUE(setLineText(*document, 1, reinterpret_cast<const uint8_t*>("ONE"), 3, GrowMargin::Paste));
        const SaveReport report = saveFile(*document);
        // The save is refused with EACCES although the directory would allow a rename, and both
        // content and mode 0400 stay as they were.
        EXPECT_EQ(report.result, SaveResult::CannotOpen) << name;
        EXPECT_EQ(report.status.code, EACCES) << report.status.message;
        EXPECT_EQ(qvtest::readFileBytes(path(name)), original) << name;
        struct stat info {};
        ASSERT_EQ(stat(path(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0400u) << "the file itself is untouched";
    }
}

TEST_F(RecordFileTest, ReadOnlyFileLoadsWithSaveDisabled) {
    if (qvtest::makeUnwritableFile(path("ro"), "x\r\n").empty())
        GTEST_SKIP() << "this process can write every file (superuser that cannot drop CAP_DAC_OVERRIDE)";
    LoadReport report;
    auto document = load("ro", crLf(), &report);
    EXPECT_EQ(report.result, LoadResult::Loaded);
    // A file the user may not write loads fully, but with ReadOnly and NoSave set.
    EXPECT_TRUE(document->has(DocFlags::ReadOnly));
    EXPECT_TRUE(document->has(DocFlags::NoSave));
    EXPECT_EQ(loadStatusText(*document, report.result), "Loaded (Read Only)");
}

TEST_F(RecordFileTest, WritableFileInADirectoryWithoutRoomForANewFileLoadsReadOnly) {
    const std::string file = qvtest::makeFileInUnwritableDirectory(path("closed"), "data", "x\r\n");
    if (file.empty()) GTEST_SKIP() << "this process can write every directory (superuser that cannot drop CAP_DAC_OVERRIDE)";
    auto document = std::make_unique<Document>();
    document->fileName = file;
    ViewState view;
    const LoadReport report = loadFile(*document, view);
    // Write permission on the directory is given back right after the load.
    chmod(path("closed").c_str(), 0755);
    EXPECT_EQ(report.result, LoadResult::Loaded);
    EXPECT_TRUE(document->has(DocFlags::ReadOnly)) << "a save replaces the file, which that directory refuses";
    EXPECT_TRUE(document->has(DocFlags::NoSave));
    EXPECT_EQ(loadStatusText(*document, report.result), "Loaded (Read Only)");
}

TEST_F(RecordFileTest, LoadThatEndsEarlyCannotBeSavedOverTheFile) {
    // The pool runs out part way (a limit far below the file), and a read error.
    std::string many;
    // About 20000 lines of roughly 45 bytes each, close to 900 KB, far beyond the small document's
    // 65536 pool limit.
    for (int i = 0; i < 20000; ++i) many += "a line of some length to fill the pool " + std::to_string(i) + "\r\n";
    qvtest::writeFileBytes(path("many"), many);
    Document small(4096, 65536);
    small.fileName = path("many");
    ViewState view;
    const LoadReport ranOut = loadFile(small, view);
    ASSERT_EQ(ranOut.result, LoadResult::NoMemory);
    EXPECT_GT(small.lineCount(), 1u) << "the records read so far stay";
    EXPECT_TRUE(small.has(DocFlags::NoSave));
    EXPECT_EQ(loadStatusText(small, ranOut.result), "Error Loading!");

    Document unreadable;
    // /proc/self/mem opens, but on Linux reading from its start fails, which gives the read error.
    unreadable.fileName = "/proc/self/mem";
    ViewState unreadableView;
    EXPECT_EQ(loadFile(unreadable, unreadableView).result, LoadResult::ReadError);
    EXPECT_TRUE(unreadable.has(DocFlags::NoSave));

    // The same file, with a pool sized from it, loads completely, so NoSave stays clear.
    auto whole = load("many", crLf());
    EXPECT_FALSE(whole->has(DocFlags::NoSave)) << "a complete load may be saved";
}

TEST_F(RecordFileTest, LineTooLongForItsHeaderIsRefusedBeforeWriting) {
    const std::string original = s("\x02hi", 3);
    qvtest::writeFileBytes(path("h1"), original);
    auto document = load("h1", header(1));
    EXPECT_EQ(loadStatusText(*document, LoadResult::Loaded), "Loaded");
    const std::string wide(300, 'w');
    ASSERT_TRUE(document->lines.appendRecord(reinterpret_cast<const uint8_t*>(wide.data()), 300, 80));
    const SaveReport report = saveFile(*document);
    EXPECT_EQ(report.result, SaveResult::RecordTooLong);
    EXPECT_EQ(report.line, 2u);
    EXPECT_EQ(qvtest::readFileBytes(path("h1")), original);
}

// Append adds the imported records after the existing ones and raises longestLength to 300;
// Replace swaps all lines for them; an empty file replaces with one empty line, and appending it
// changes nothing and leaves Modified clear.
TEST_F(RecordFileTest, ImportAppendAndReplace) {
    qvtest::writeFileBytes(path("doc"), "a\r\nb\r\n");
    qvtest::writeFileBytes(path("more"), "c\r\n" + std::string(300, 'd') + "\r\n");
    qvtest::writeFileBytes(path("empty"), "");
    ViewState view;

    // One ViewState serves every import, and each case starts from a newly loaded document.
    auto document = load("doc", crLf());
    ASSERT_EQ(importFile(*document, view, path("more"), false, {}).result, LoadResult::Loaded);
    EXPECT_EQ(recordsOf(*document), (std::vector<std::string>{"a", "b", "c", std::string(300, 'd')}));
    EXPECT_EQ(document->longestLength, 300u);
    EXPECT_TRUE(document->has(DocFlags::Modified));

    document = load("doc", crLf());
    ASSERT_EQ(importFile(*document, view, path("more"), true, {}).result, LoadResult::Loaded);
    EXPECT_EQ(recordsOf(*document), (std::vector<std::string>{"c", std::string(300, 'd')}));

    document = load("doc", crLf());
    ASSERT_EQ(importFile(*document, view, path("empty"), true, {}).result, LoadResult::Loaded);
    EXPECT_EQ(recordsOf(*document), (std::vector<std::string>{""}));

    document = load("doc", crLf());
    ASSERT_EQ(importFile(*document, view, path("empty"), false, {}).result, LoadResult::Loaded);
    EXPECT_EQ(recordsOf(*document), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(document->has(DocFlags::Modified)) << "nothing changed";

    // A file that cannot be opened changes nothing, not even for Replace.
    document = load("doc", crLf());
    EXPECT_EQ(importFile(*document, view, path("missing"), true, {}).result, LoadResult::NotOpened);
    EXPECT_EQ(recordsOf(*document), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(document->has(DocFlags::Modified));
}

}  // namespace
}  // namespace qv
