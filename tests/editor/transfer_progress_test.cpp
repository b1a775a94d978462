// Progress of long loads and saves: the hook hears a rising byte count that ends at
// the size of the file read or written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/document_file.h"
#include "test_dirs.h"

namespace qv {
namespace {

TEST(TransferProgress, LoadAndSaveReportTheBytesDone) {
    const std::string path = qvtest::makeScratchDir("progress") + "/big.txt";
    // Each line is 99 'x' plus CR LF, 101 bytes, so the file holds 30000 × 101 = 3,030,000 bytes.
    const std::string line = std::string(99, 'x') + "\r\n";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 30000; ++i) out << line;  // 3 MB: several buffer loads
    }
    const uint64_t size = 30000u * line.size();

    Document document(poolSizeForName(path));
    document.fileName = path;
    ViewState view;
    std::vector<uint64_t> loaded;
    // The hook appends every count it is given, in the order given, so the checks below see the
    // whole sequence.
    const LoadReport load = loadFile(document, view, {}, [&](uint64_t done) { loaded.push_back(done); });
    ASSERT_EQ(load.result, LoadResult::Loaded);
    // At least three reports are needed for the rising-order check to show progress and not just
    // one final call.
    ASSERT_GE(loaded.size(), 3u);
    // is_sorted accepts equal neighbours, so a repeated count passes; only a count that falls
    // fails.
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end()));
    EXPECT_EQ(loaded.back(), size);

    EXPECT_EQ(savedByteCount(document, RecordLayout::File), size);
    document.format = RecordFormat{2, false, Delimiter::Header, false};
    // Under this format the Pipe layout still counts 101 bytes a line, 3,030,000 in all.
    EXPECT_EQ(savedByteCount(document, RecordLayout::Pipe), 30000u * 101u);
    document.format = RecordFormat{80, true, Delimiter::CrLf, true};
    // This format counts 80 bytes a line: 30000 × 80 = 2,400,000.
    EXPECT_EQ(savedByteCount(document, RecordLayout::File), 30000u * 80u);
    // The default format is put back so the save below writes the bytes that were read and ends at
    // size.
    document.format = RecordFormat{};

    std::vector<uint64_t> saved;
    ASSERT_TRUE(saveFile(document, [&](uint64_t done) { saved.push_back(done); }).ok());
    ASSERT_GE(saved.size(), 3u);
    EXPECT_TRUE(std::is_sorted(saved.begin(), saved.end()));
    EXPECT_EQ(saved.back(), size);
}

}  // namespace
}  // namespace qv
