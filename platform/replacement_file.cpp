// Saving by replacement: temporary file, flush, rename, flush of the folder.
#include "platform/replacement_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {
namespace {

// The file a save replaces: the target of a symbolic link, so the link stays a link.
std::string resolvedTarget(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist yet, which then keeps the path as given.
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // For example, notes.txt gives "." and /notes.txt gives "/".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Status checkReplaceable(const std::string& path) {
    const std::string target = resolvedTarget(path);
    // Opening for writing without truncating lets the kernel itself judge, with the
    // rights this process really has (a superuser's included); nothing is written.
    const UniqueFd probe(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // ENOENT passes because a missing file will be created, and O_NONBLOCK keeps a FIFO from
    // stalling the probe. The folder needs write and search rights for the effective ids so
    // entries can be created and renamed in it.
    if (!probe && errno != ENOENT) return Status::fromErrno("cannot write " + target);
    const std::string directory = directoryOf(target);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return Status::fromErrno("cannot create a file in " + directory);
    return Status::success();
}

mode_t umaskedFileMode() {
    // umask() can only be read by setting it, so the Umask line of /proc/self/status is parsed
    // instead. When it cannot be read, 022 is assumed, giving 0644; a mask of 027 gives 0640.
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) mask = mode_t(value);
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

ReplacementFile::~ReplacementFile() {
    if (!temporary_.empty()) {
        file_.reset();
        ::unlink(temporary_.c_str());
    }
}

Status ReplacementFile::open(const std::string& path, mode_t newFileMode) {
    target_ = resolvedTarget(path);
    struct stat original {};
    replacesFile_ = ::stat(target_.c_str(), &original) == 0;
    if (replacesFile_ && !S_ISREG(original.st_mode)) return Status::failure(EINVAL, target_ + " is not a regular file");
    // All of 07777 is kept, the set-id and sticky bits included.
    mode_ = replacesFile_ ? (original.st_mode & 07777) : newFileMode;
    owner_ = original.st_uid;
    group_ = original.st_gid;
    const std::string directory = directoryOf(target_);
    // The temporary sits in the target's folder so the rename stays on one file system. For
    // example, /home/u/a.txt gets /home/u/.a.txt.new-XXXXXX, whose X's mkostemp replaces in place,
    // so temporary_ takes the pattern afterwards.
    std::string pattern = directory + "/." + baseNameOf(target_) + ".new-XXXXXX";
    file_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!file_) return Status::fromErrno("cannot create a file in " + directory);
    temporary_ = std::move(pattern);
    return Status::success();
}

Status ReplacementFile::write(const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(file_.get(), data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Status::fromErrno("cannot write " + target_);
        data += n;
        size -= size_t(n);
    }
    return Status::success();
}

Status ReplacementFile::commit() {
    if (!file_) return Status::failure(EBADF, "no new content for " + target_);
    // The mode is set explicitly because mkostemp creates the file with 0600.
    if (::fchmod(file_.get(), mode_) != 0) return Status::fromErrno("cannot set the permissions of " + target_);
    // Only a privileged saver can give the file back to its owner; otherwise it becomes the saver's.
    [[maybe_unused]] const int ownerKept = replacesFile_ ? ::fchown(file_.get(), owner_, group_) : 0;
    // Flushing before the rename means the name never points at bytes not yet on disk. Closing
    // through release() reports a close error without a second close.
    if (::fsync(file_.get()) != 0) return Status::fromErrno("cannot write " + target_);
    if (::close(file_.release()) != 0) return Status::fromErrno("cannot write " + target_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Status::fromErrno("cannot replace " + target_);
    // From here on the temporary name is the target, so the destructor must not unlink it.
    temporary_.clear();
    // Flushing the folder makes the rename itself durable; a failure here does not fail the
    // commit.
    UniqueFd directory(::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory) ::fsync(directory.get());
    return Status::success();
}

}  // namespace qv
