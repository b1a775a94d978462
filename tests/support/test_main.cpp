// Main for every GoogleTest executable: points the runtime and config directories
// at fresh private folders so that tests running in parallel never meet, runs Qt
// headless unless told otherwise, and names the folder of the built programs.
#include <filesystem>
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>

#include "test_dirs.h"

int main(int argc, char** argv) {
    const std::string root = qvtest::scratchRoot();
    const std::string runtime = root + "/runtime";
    const std::string config = root + "/config";
    mkdir(runtime.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    setenv("QUORVANE_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("QUORVANE_TONE_LOG", (root + "/tones.log").c_str(), 1);
    setenv("QV_BIN_DIR", qvtest::binDir().c_str(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (std::getenv("QV_KEEP_SCRATCH") == nullptr) std::filesystem::remove_all(root, ignored);
    return result;
}
