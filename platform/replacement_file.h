// ReplacementFile: writes a file's new content to a temporary file in the same folder
// and puts it in the file's place only once every byte is on disk, so a save that fails
// or is interrupted leaves the old file whole. A symbolic link stays a link (the file it
// points to is replaced); the new file keeps the old one's permissions and owner.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace qv {

class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();  // removes a temporary file that was never committed

    // Creates the temporary file beside `path`. A file made where none was gets
    // `newFileMode`. Fails when `path` names something other than a regular file or
    // its folder cannot take a new file.
    Status open(const std::string& path, mode_t newFileMode);
    // The temporary file, for the caller's writes.
    int fd() const { return file_.get(); }
    // The file that commit() replaces (a link's target).
    const std::string& target() const { return target_; }
    // Writes all `size` bytes to the temporary file.
    Status write(const uint8_t* data, size_t size);
    // Flushes the content to disk, gives it the permissions (and, where allowed, the
    // owner) of the file it replaces, renames it over that file and flushes the folder.
    Status commit();

private:
    UniqueFd file_;
    std::string target_;
    std::string temporary_;
    bool replacesFile_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// Whether a save by replacement may go ahead for `path` as far as permissions go, judged
// as opening it for writing would be (this process's effective ids and rights): the file
// (a link's target), when it exists, may be written, and its folder takes new files. A
// file the user may not write is never replaced, although its folder would allow it.
Status checkReplaceable(const std::string& path);

// The permission bits a newly created file gets from this process's umask.
mode_t umaskedFileMode();

}  // namespace qv
