// Set-up helpers of the fuzz targets; see fuzz_target.h.
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvfuzz {
namespace {

std::string& scratchRoot() {
    // An empty root means the folder has not been made yet.
    static std::string root;
    return root;
}

void removeScratchRoot() {
    std::error_code ignored;
    // Errors are ignored because this runs at process exit, when there is no one left to report
    // them to.
    std::filesystem::remove_all(scratchRoot(), ignored);
}

}  // namespace

void useScratchDirectories() {
    if (!scratchRoot().empty()) return;
    // mkdtemp fills in the XXXXXX in place, which is why it gets the string's own buffer.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/qvfuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory");
    scratchRoot() = pattern;
    const std::string runtime = pattern + "/runtime";
    const std::string config = pattern + "/config";
    mkdir(runtime.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    setenv("QUORVANE_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The runtime directory goes to the scratch root itself, so every runtime path stays inside
    // the folder that gets removed.
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    std::atexit(removeScratchRoot);
}

qv::UniqueFd memoryFile(const uint8_t* bytes, size_t size) {
    qv::UniqueFd file(memfd_create("qvfuzz", MFD_CLOEXEC));
    if (!file) return file;
    for (size_t done = 0; done < size;) {
        const ssize_t written = ::write(file.get(), bytes + done, size - done);
        // Loops over partial writes; a zero or failed write gives an invalid descriptor instead of
        // a short file.
        if (written <= 0) return qv::UniqueFd();
        done += size_t(written);
    }
    if (lseek(file.get(), 0, SEEK_SET) != 0) return qv::UniqueFd();
    return file;
}

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    // Uses abort, not exit, so the fuzzer records a crash and the atexit removal is skipped.
    std::abort();
}

}  // namespace qvfuzz
