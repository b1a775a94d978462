// Saving by replacement: the old file stays whole until the new content is committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replacement_file.h"
#include "test_dirs.h"
#include "test_files.h"

namespace qv {
namespace {

// Counts the entries of a folder; directory_iterator skips "." and "..", so after a save the count
// shows whether a temporary file stayed beside the target.
size_t entriesIn(const std::string& folder) {
    return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Runs one save: open with mode 0640, write the whole text, and commit only when asked. With
// commit false the ReplacementFile is destroyed uncommitted, which the second test relies on. The
// first failing status is returned as it is.
Status replace(const std::string& path, const std::string& text, bool commit) {
    ReplacementFile file;
    if (Status opened = file.open(path, 0640); !opened.ok()) return opened;
    if (Status written = file.write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); !written.ok())
        return written;
    return commit ? file.commit() : Status::success();
}

TEST(ReplacementFile, CommitReplacesTheContentAndKeepsThePermissions) {
    const std::string folder = qvtest::makeScratchDir("replace");
    const std::string path = folder + "/data.txt";
    qvtest::writeFileBytes(path, "old");
    // 0604 differs from the 0640 passed to open, so the mode check below shows that an existing
    // file's permissions are kept rather than the given mode.
    chmod(path.c_str(), 0604);
    ASSERT_TRUE(replace(path, "new content", true).ok());
    EXPECT_EQ(qvtest::readFileBytes(path), "new content");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits of st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(entriesIn(folder), 1u) << "no temporary file is left behind";
}

TEST(ReplacementFile, AnUncommittedSaveLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string folder = qvtest::makeScratchDir("replace");
    const std::string path = folder + "/data.txt";
    qvtest::writeFileBytes(path, "old");
    ASSERT_TRUE(replace(path, "half of the new", false).ok());
    EXPECT_EQ(qvtest::readFileBytes(path), "old");
    EXPECT_EQ(entriesIn(folder), 1u);
}

TEST(ReplacementFile, ANewFileGetsTheGivenModeAndALinkStaysALink) {
    const std::string folder = qvtest::makeScratchDir("replace");
    ASSERT_TRUE(replace(folder + "/fresh", "x", true).ok());
    struct stat info {};
    ASSERT_EQ(stat((folder + "/fresh").c_str(), &info), 0);
    // For a file that did not exist, the mode passed to open is the one expected on the result.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    qvtest::writeFileBytes(folder + "/target", "old");
    ASSERT_EQ(symlink((folder + "/target").c_str(), (folder + "/link").c_str()), 0);
    // Saving through a symlink must rewrite the file it points to and leave the link a link, not
    // turn it into a regular file.
    ASSERT_TRUE(replace(folder + "/link", "through the link", true).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link"));
    EXPECT_EQ(qvtest::readFileBytes(folder + "/target"), "through the link");
}

TEST(ReplacementFile, SomethingOtherThanAFileOrAMissingFolderIsRefused) {
    const std::string folder = qvtest::makeScratchDir("replace");
    // The first path is a directory, not a file; the second has a parent folder that does not
    // exist. Both saves must fail.
    EXPECT_FALSE(replace(folder, "x", true).ok());
    EXPECT_FALSE(replace(folder + "/missing/data.txt", "x", true).ok());
}

}  // namespace
}  // namespace qv
