// Gives the connection program's widget tests one offscreen screen of 640x480 pixels
// without window frames, so that dialog placement can be checked against known numbers.
// Runs before main, ahead of the environment that creates the QApplication.
#include <cstdlib>
#include <fstream>
#include <string>

#include "test_dirs.h"

namespace {

bool useSmallScreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::string(platform) != "offscreen") return false;
    const std::string path = qvtest::scratchRoot() + "/screen.json";
    std::ofstream(path) << R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
  "screens": [{"name": "Screen640", "x": 0, "y": 0, "width": 640, "height": 480,
               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).c_str(), 1) == 0;
}

const bool smallScreen = useSmallScreen();

}  // namespace
