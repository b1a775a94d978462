// Lines that stay in the blocks a load read them into: a document loaded from a file in
// each format and edited line by line (typing, split, join, delete, pasting lines) saves
// the bytes that the same edits give on a plain list of texts, and its lines have the
// capacities and lengths of a document whose every line has a buffer of its own; the
// Fixed-Absolute wrong-length check over loaded and edited lines; loaded bytes written
// from where they lie only when they are what the format writes; memory coming back when
// a block's last line goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document_lines.h"
#include "editor/document_file.h"
#include "editor/edit_buffer.h"
#include "editor/line_edit.h"
#include "editor/selection_edit.h"
#include "test_dirs.h"
#include "test_files.h"

namespace qv {
namespace {

RecordFormat crLf() { return RecordFormat{}; }
RecordFormat lf() { return RecordFormat{0, false, Delimiter::Lf, false}; }
RecordFormat header(int size) { return RecordFormat{size, false, Delimiter::Header, false}; }
RecordFormat fixed(int length, bool absolute) { return RecordFormat{length, true, Delimiter::CrLf, absolute}; }

// The bytes a save of these lines must write, worked out from the layouts alone.
std::string savedBytes(const RecordFormat& format, bool ebcdic, const std::vector<std::string>& lines) {
    std::string file;
    for (const std::string& line : lines) {
        if (format.fixed && format.absolute) {
            const size_t length = size_t(format.recordLength);
            file += line.substr(0, length) + std::string(length - std::min(length, line.size()), ebcdic ? '\x40' : ' ');
        } else if (format.fixed) {
            file += line;
        } else if (format.delimiter == Delimiter::Header) {
            for (int i = format.recordLength - 1; i >= 0; --i) file += char(line.size() >> (8 * i));
            file += line;
        } else {
            file += line + (format.delimiter == Delimiter::CrLf ? "\r\n" : "\n");
        }
    }
    return file;
}

// A document loaded from `bytes` written to the file `path`; `result` tells how the
// load ended.
std::unique_ptr<Document> loadedFrom(const std::string& path, const std::string& bytes, const RecordFormat& format,
                                     bool ebcdic, LoadResult& result) {
    qvtest::writeFileBytes(path, bytes);
    auto document = std::make_unique<Document>(poolSizeForName(path));
    document->fileName = path;
    document->format = format;
    if (ebcdic) document->flags |= DocFlags::Ebcdic;
    ViewState view;
    result = loadFile(*document, view).result;
    return document;
}

// Records that load back as themselves: delimited ones hold no 0x00 and no line feed
// and end neither in 0x1A nor (CR-LF) in a carriage return; fixed ones are full but
// the last.
std::vector<std::string> recordsFor(const RecordFormat& format, size_t totalBytes, size_t longest, std::mt19937& random) {
    std::vector<std::string> records;
    size_t total = 0;
    while (total < totalBytes) {
        const size_t length = format.fixed ? size_t(format.recordLength) : random() % (longest + 1);
        std::string record;
        for (size_t i = 0; i < length; ++i) record += char(isDelimitedText(format) ? '!' + random() % 90 : random() % 256);
        if (format.delimiter == Delimiter::Lf && !format.fixed && random() % 7 == 0) record += '\r';
        total += record.size() + 2;
        records.push_back(record);
    }
    if (format.fixed) records.back().resize(records.back().size() / 2);
    return records;
}

// One edit, made both on the document and on the plain list. Line numbers count from
// the first line (positive) or back from the last (0 is the last, -1 the one before);
// with `nearBoundary` they count from the first line whose text lies in a second block.
enum class Step { Type, Overtype, Split, Join, DeleteByte, DeleteLines, PasteLines, CopyLines };

struct Edit {
    Step step;
    long line;
    long column;
    std::string text;  // typed text, or pasted lines separated by '|'
    long lastLine;     // DeleteLines, CopyLines: the last line of the range
    long target;       // CopyLines: the line the copies go before
    bool nearBoundary;
};

Edit typing(long line, long column, std::string text) { return {Step::Type, line, column, std::move(text), 0, 0, false}; }
Edit overtyping(long line, long column, std::string text) {
    return {Step::Overtype, line, column, std::move(text), 0, 0, false};
}
Edit splitting(long line, long column) { return {Step::Split, line, column, "", 0, 0, false}; }
Edit joining(long line) { return {Step::Join, line, 1, "", 0, 0, false}; }
Edit deletingByte(long line, long column) { return {Step::DeleteByte, line, column, "", 0, 0, false}; }
Edit deletingLines(long first, long last) { return {Step::DeleteLines, first, 1, "", last, 0, false}; }
Edit pastingLines(long line, std::string lines) { return {Step::PasteLines, line, 1, std::move(lines), 0, 0, false}; }
Edit copyingLines(long first, long last, long target) { return {Step::CopyLines, first, 1, "", last, target, false}; }
Edit nearBoundary(Edit edit) {
    edit.nearBoundary = true;
    return edit;
}

// Makes edits on a document as the window does, and the same edits on its plain list.
class Editing {
public:
    Editing(Document& document, std::vector<std::string>& model, long boundary)
        : document_(document), model_(model), boundary_(boundary) {}

    long number(long line, bool nearBoundary) const {
        const long count = long(model_.size());
        const long n = nearBoundary ? boundary_ + line : line > 0 ? line : count + line;
        return std::clamp(n, 1L, count);
    }

    void apply(const Edit& edit) {
        const long n = number(edit.line, edit.nearBoundary);
        switch (edit.step) {
        case Step::Type:
        case Step::Overtype: type(n, edit.column, edit.text, edit.step == Step::Type); break;
        case Step::Split: split(n, edit.column); break;
        case Step::Join: join(n); break;
        case Step::DeleteByte: deleteByte(n, edit.column); break;
        case Step::DeleteLines: deleteLines(n, number(edit.lastLine, edit.nearBoundary)); break;
        case Step::PasteLines: pasteLines(n, edit.text); break;
        case Step::CopyLines:
            copyLines(n, number(edit.lastLine, edit.nearBoundary), number(edit.target, edit.nearBoundary));
            break;
        }
    }

private:
    void type(long n, long column, const std::string& text, bool insert) {
        EditBuffer buffer;
        loadEditBuffer(buffer, document_, uint32_t(n));
        std::string& line = model_[size_t(n - 1)];
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t at = std::min(size_t(column - 1) + i, line.size());
            putByte(buffer, uint32_t(column + long(i)), uint8_t(text[i]), insert);
            if (insert || at == line.size()) line.insert(at, 1, text[i]);
            else line[at] = text[i];
        }
        ASSERT_TRUE(storeEditBuffer(buffer, document_, GrowMargin::Typing));
    }

    void split(long n, long column) {
        view_.cursorLine = n;
        view_.cursorColumn = column;
        ASSERT_EQ(splitLine(document_, view_, CursorEditing{true, false, false, Translation::Ascii}), LineEdit::Changed);
        std::string& line = model_[size_t(n - 1)];
        const size_t at = std::min(size_t(column - 1), line.size());
        const std::string tail = line.substr(at);
        line.resize(at);
        model_.insert(model_.begin() + n, tail);
    }

    void join(long n) {
        if (n >= long(model_.size())) return;
        ASSERT_TRUE(joinWithNext(document_, uint32_t(n)));
        model_[size_t(n - 1)] += model_[size_t(n)];
        model_.erase(model_.begin() + n);
    }

    void deleteByte(long n, long column) {
        view_.cursorLine = n;
        view_.cursorColumn = column;
        bool pastEnd = false;
        std::string& line = model_[size_t(n - 1)];
        const size_t at = size_t(column - 1);
        if (at >= line.size() && n == long(model_.size())) return;
        ASSERT_EQ(deleteAtCursor(document_, view_, pastEnd), LineEdit::Changed);
        if (at < line.size()) {
            line.erase(at, 1);
            return;
        }
        line += model_[size_t(n)];
        model_.erase(model_.begin() + n);
    }

    void deleteLines(long first, long last) {
        ASSERT_TRUE(deleteRange(document_, view_, wholeLines(first, last), true));
        model_.erase(model_.begin() + (first - 1), model_.begin() + last);
        if (model_.empty()) model_.emplace_back();
    }

    void pasteLines(long n, const std::string& text) {
        ClipContent content;
        content.endsWithBreak = true;
        for (size_t from = 0; from <= text.size();) {
            const size_t bar = std::min(text.find('|', from), text.size());
            content.records.emplace_back(text.begin() + long(from), text.begin() + long(bar));
            model_.insert(model_.begin() + (n - 1) + long(content.records.size() - 1), text.substr(from, bar - from));
            from = bar + 1;
        }
        view_.cursorLine = n;
        view_.cursorColumn = 1;
        ASSERT_EQ(pasteContent(document_, view_, content, true), PasteResult::Pasted);
    }

    void copyLines(long first, long last, long target) {
        const ClipContent content = copyRange(document_, wholeLines(first, last));
        view_.cursorLine = target;
        view_.cursorColumn = 1;
        ASSERT_EQ(pasteContent(document_, view_, content, true), PasteResult::Pasted);
        const std::vector<std::string> copied(model_.begin() + (first - 1), model_.begin() + last);
        model_.insert(model_.begin() + (target - 1), copied.begin(), copied.end());
    }

    Document& document_;
    std::vector<std::string>& model_;
    long boundary_;
    ViewState view_;
};

// Typing, splits, joins, deletions and pasted lines at the ends, in the middle and
// around the first line that lies in a second block.
const std::vector<Edit> EDITS = {
    typing(1, 1, "typed at the start "),
    overtyping(2, 3, "over"),
    typing(3, 500, "past the end"),
    splitting(4, 5),
    joining(6),
    deletingByte(8, 2),
    deletingByte(9, 4000),
    deletingLines(12, 20),
    pastingLines(14, "pasted one|pasted two||pasted four"),
    copyingLines(30, 40, 25),
    typing(-1, 1, "second to last "),
    joining(-2),
    splitting(0, 3),
    typing(0, 2, "in the last line"),
    nearBoundary(typing(-1, 1, "x")),
    nearBoundary(typing(0, 1, "y")),
    nearBoundary(joining(-1)),
    nearBoundary(splitting(0, 7)),
    nearBoundary(deletingByte(1, 1)),
    nearBoundary(deletingLines(2, 4)),
    nearBoundary(pastingLines(3, "across|the|boundary")),
    nearBoundary(copyingLines(-5, 5, -20)),
    deletingLines(200, 260),
    copyingLines(300, 310, 0),
};

struct EditCase {
    const char* name;
    RecordFormat format;
    bool ebcdic;
    size_t longest;  // the longest variable record
};

class EditedLoadTable : public testing::TestWithParam<EditCase> {
protected:
    std::string dir = qvtest::makeScratchDir("kept");
};

// The number of the first line whose text lies in another block than the line before.
long firstLineOfSecondBlock(const Document& document) {
    long n = 0;
    long found = 0;
    const TextBlock* previous = nullptr;
    document.lines.forEach([&](const Line& line) {
        ++n;
        if (line.keptIn != nullptr && previous != nullptr && line.keptIn != previous) {
            found = n;
            return false;
        }
        if (line.keptIn != nullptr) previous = line.keptIn;
        return true;
    });
    return found;
}

TEST_P(EditedLoadTable, SavesWhatTheEditsGiveOnAPlainList) {
    const EditCase& c = GetParam();
    std::mt19937 random(17);
    std::vector<std::string> model = recordsFor(c.format, 5 << 20, c.longest, random);
    const std::string path = dir + "/edited";
    RecordFormat onDisk = c.format;
    onDisk.absolute = false;  // the short last block as it is
    LoadResult result;
    const std::unique_ptr<Document> document =
        loadedFrom(path, savedBytes(onDisk, c.ebcdic, model), c.format, c.ebcdic, result);
    ASSERT_EQ(result, LoadResult::Loaded);
    Document& loaded = *document;
    ASSERT_EQ(qvtest::lineTexts(loaded), model);
    const long boundary = firstLineOfSecondBlock(loaded);
    ASSERT_GT(boundary, 1) << "the file fills more than one block";

    // The same edits on a document whose every line has a buffer of its own.
    Document copied;
    copied.format = c.format;
    ViewState copiedView;
    qvtest::fillDocument(copied, copiedView, model);
    std::vector<std::string> copiedModel = model;

    Editing onLoaded(loaded, model, boundary);
    Editing onCopied(copied, copiedModel, boundary);
    for (size_t i = 0; i < EDITS.size(); ++i) {
        onLoaded.apply(EDITS[i]);
        onCopied.apply(EDITS[i]);
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << "edit " << i;
    }
    ASSERT_EQ(qvtest::lineTexts(loaded), model);
    ASSERT_EQ(loaded.lineCount(), copied.lineCount());
    for (uint32_t n = 1; n <= loaded.lineCount(); ++n) {
        ASSERT_EQ(lineByNumber(loaded, n).capacity, lineByNumber(copied, n).capacity) << "line " << n;
        ASSERT_EQ(lineByNumber(loaded, n).length, lineByNumber(copied, n).length) << "line " << n;
    }
    EXPECT_EQ(hasWrongLengthLines(loaded), hasWrongLengthLines(copied));

    ASSERT_TRUE(saveFile(loaded).ok());
    EXPECT_EQ(qvtest::readFileBytes(path), savedBytes(c.format, c.ebcdic, model));
}

INSTANTIATE_TEST_SUITE_P(
    KeptLines, EditedLoadTable,
    testing::Values(EditCase{"CrLf", crLf(), false, 120}, EditCase{"Lf", lf(), false, 120},
                    EditCase{"OneByteHeader", header(1), false, 60}, EditCase{"TwoByteHeader", header(2), false, 300},
                    EditCase{"FourByteHeader", header(4), false, 120},
                    EditCase{"FixedArbitrary", fixed(80, false), false, 0},
                    EditCase{"FixedAbsolute", fixed(80, true), false, 0},
                    EditCase{"FixedAbsoluteEbcdic", fixed(133, true), true, 0}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// The Fixed-Absolute check before Save: a line is wrong when its capacity is below the
// record length or its length differs from it, whether it lies where it was loaded or
// has been changed.
struct WrongLengthCase {
    const char* name;
    int recordLength;
    std::string file;
    std::vector<Edit> edits;
    bool wrong;
};

class WrongLengthTable : public testing::TestWithParam<WrongLengthCase> {
protected:
    std::string dir = qvtest::makeScratchDir("wrong");
};

TEST_P(WrongLengthTable, LoadedAndEditedLines) {
    const WrongLengthCase& c = GetParam();
    LoadResult result;
    const std::unique_ptr<Document> loaded =
        loadedFrom(dir + "/blocks", c.file, fixed(c.recordLength, true), false, result);
    ASSERT_EQ(result, LoadResult::Loaded);
    Document& document = *loaded;
    std::vector<std::string> model = qvtest::lineTexts(document);
    Editing editing(document, model, 1);
    for (const Edit& edit : c.edits) editing.apply(edit);
    ASSERT_EQ(qvtest::lineTexts(document), model);
    EXPECT_EQ(hasWrongLengthLines(document), c.wrong);
}

const std::string EIGHTIES = std::string(80, 'a') + std::string(80, 'b') + std::string(80, 'c');

INSTANTIATE_TEST_SUITE_P(
    KeptLines, WrongLengthTable,
    testing::Values(WrongLengthCase{"LoadedFullRecords", 80, EIGHTIES, {}, false},
                    WrongLengthCase{"LoadedShortLastRecord", 80, EIGHTIES + "dd", {}, true},
                    WrongLengthCase{"ShortRecordsGetTheMinimumCapacity", 8, "12345678abcdefgh", {}, false},
                    WrongLengthCase{"TypedLonger", 80, EIGHTIES, {typing(2, 5, "x")}, true},
                    WrongLengthCase{"OvertypedStaysRight", 80, EIGHTIES, {overtyping(2, 5, "xyz")}, false},
                    WrongLengthCase{"TypedThenDeletedBack", 80, EIGHTIES, {typing(2, 5, "x"), deletingByte(2, 5)}, false},
                    WrongLengthCase{"SplitLeavesTwoShortLines", 80, EIGHTIES, {splitting(1, 40)}, true},
                    WrongLengthCase{"SplitAndJoinedAgain", 80, EIGHTIES, {splitting(1, 40), joining(1)}, false},
                    WrongLengthCase{"PastedLineOfTheLength", 8, "12345678", {pastingLines(1, "abcdefgh")}, false},
                    WrongLengthCase{"PastedEmptyLine", 8, "12345678", {pastingLines(1, "")}, true},
                    WrongLengthCase{"ShortLineDeleted", 80, EIGHTIES + "dd", {deletingLines(4, 4)}, false}),
    [](const testing::TestParamInfo<WrongLengthCase>& info) { return std::string(info.param.name); });

// Lines whose load's bytes around them differ from their saved form (line ends of the
// other kind, an end-of-file mark, a cut at 0x00, a header announcing more than came, a
// short last block) are written in their format, not as they were read.
struct ResaveCase {
    const char* name;
    RecordFormat format;
    std::string file;
    std::string saved;
};

class ResaveTable : public testing::TestWithParam<ResaveCase> {
protected:
    std::string dir = qvtest::makeScratchDir("resave");
};

TEST_P(ResaveTable, LoadedBytesAreWrittenInTheirFormat) {
    const ResaveCase& c = GetParam();
    const std::string path = dir + "/file";
    LoadResult result;
    const std::unique_ptr<Document> document = loadedFrom(path, c.file, c.format, false, result);
    ASSERT_EQ(result, LoadResult::Loaded);
    ASSERT_TRUE(saveFile(*document).ok());
    EXPECT_EQ(qvtest::readFileBytes(path), c.saved);
}

// A first line past the bytes that binary detection looks at.
const std::string WIDE_LINE = std::string(2100, 'w') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    KeptLines, ResaveTable,
    testing::Values(ResaveCase{"BareLineFeedUnderCrLf", crLf(), "a\nb\r\nc", "a\r\nb\r\nc\r\n"},
                    ResaveCase{"EndOfFileMark", crLf(), "a\x1A\r\nb\r\n\x1A", "a\r\nb\r\n\r\n"},
                    ResaveCase{"CutAtZero", crLf(), WIDE_LINE + std::string("ab\0cd\r\nx\r\n", 9),
                               WIDE_LINE + "ab\r\nx\r\n"},
                    ResaveCase{"CarriageReturnKeptUnderLf", lf(), "a\r\nb\n", "a\r\nb\n"},
                    ResaveCase{"LongLineInPieces", crLf(), std::string(40000, 'L') + "\r\n",
                               std::string(32768, 'L') + "\r\n" + std::string(7232, 'L') + "\r\n"},
                    ResaveCase{"HeaderAnnouncingMore", header(2), std::string("\0\2ab\0\5abc", 9),
                               std::string("\0\2ab\0\3abc", 9)},
                    ResaveCase{"ShortLastBlockPadded", fixed(8, true), "12345678abc", "12345678abc     "}),
    [](const testing::TestParamInfo<ResaveCase>& info) { return std::string(info.param.name); });

// Changed lines leave the bytes they were loaded with; removed lines take nothing with
// them. A block is given back once none of its lines is left.
TEST(KeptLines, BlocksGoBackWhenTheirLastLineGoes) {
    const std::string dir = qvtest::makeScratchDir("blocks");
    const std::string path = dir + "/big";
    std::mt19937 random(5);
    const std::vector<std::string> records = recordsFor(crLf(), 12 << 20, 100, random);
    const std::string file = savedBytes(crLf(), false, records);
    LoadResult result;
    const std::unique_ptr<Document> loaded = loadedFrom(path, file, crLf(), false, result);
    ASSERT_EQ(result, LoadResult::Loaded);
    Document& document = *loaded;
    const size_t held = document.lines.pool().bytesHeld();
    ASSERT_GE(held, file.size()) << "the bytes stay in the blocks they were read into";

    // A line of at least 7 bytes near the start is changed: it leaves the block.
    const uint32_t n = uint32_t(std::find_if(records.begin() + 1, records.end(),
                                             [](const std::string& record) { return record.size() >= 7; }) -
                                records.begin()) + 1;
    EXPECT_NE(lineByNumber(document, n).keptIn, nullptr);
    const std::string changed = "changed";
    ASSERT_TRUE(setLineText(document, n, reinterpret_cast<const uint8_t*>(changed.data()), 7, GrowMargin::Typing));
    EXPECT_EQ(lineByNumber(document, n).keptIn, nullptr);
    EXPECT_EQ(lineByNumber(document, n).capacity, std::max<uint32_t>(uint32_t(records[n - 1].size()) + 1, MIN_CAPACITY))
        << "a changed line keeps the capacity its load gave it";

    eraseLines(document, n + 1, document.lineCount());
    const size_t firstBlockLeft = document.lines.pool().bytesHeld();
    EXPECT_LT(firstBlockLeft + (8 << 20), held) << "every block after the first is given back";
    eraseLines(document, 1, n - 1);
    EXPECT_GE(firstBlockLeft - document.lines.pool().bytesHeld(), size_t(1) << 20)
        << "the first block went with its last line";
    EXPECT_EQ(qvtest::lineTexts(document), std::vector<std::string>{changed});
}

}  // namespace
}  // namespace qv
