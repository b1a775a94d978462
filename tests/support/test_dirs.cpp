// Scratch directories for one test process; see test_dirs.h.
#include "test_dirs.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qvtest {
namespace {

std::string makeRoot() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/qvtest-XXXXXX";
    // `mkdtemp` replaces the XXXXXX in place, so `pattern` becomes the new directory's path. No
    // test can run without it, so failure aborts.
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    return pattern;
}

}  // namespace

const std::string& scratchRoot() {
    // Made once, on the first call; every later call returns the same directory.
    static const std::string root = makeRoot();
    return root;
}

std::string makeScratchDir(const std::string& stem) {
    std::string pattern = scratchRoot() + "/" + stem + "-XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    return pattern;
}

std::string binDir() {
    // An inherited QV_BIN_DIR wins over the folder fixed at build time.
    if (const char* dir = std::getenv("QV_BIN_DIR")) return dir;
    return QV_BUILT_PROGRAMS_DIR;
}

}  // namespace qvtest
