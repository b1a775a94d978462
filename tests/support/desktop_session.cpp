// Xvfb and xdotool for whole-system tests; see desktop_session.h.
#include "desktop_session.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <unistd.h>

#include "test_dirs.h"
#include "test_waits.h"

namespace qvtest {

DesktopSession::~DesktopSession() {
    // stop waits at most 5 s for Xvfb to exit after SIGTERM.
    if (server_.running()) server_.stop(SIGTERM);
}

// With -displayfd, Xvfb picks a free display and writes its number and a newline to the given
// descriptor, so no display number is fixed in advance.
bool DesktopSession::start(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    // The write end must survive exec in the child; the read end must not.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // For example, 1024 and 768 give "1024x768x24", which is a 24-bit colour depth.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const bool started = server_.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                        "-nolisten", "tcp", "-noreset"});
    // The parent drops its copy of the write end, so read sees end of file if the server dies
    // without writing.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Reads one byte at a time in 100 ms poll slices for up to 20 s, stopping at the newline, at
    // end of file or on a read error.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        const ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    // No digits means no display was reported, so the session counts as failed.
    if (number.empty()) return false;
    display_ = ":" + number;
    leakSuppressions_ = makeScratchDir("lsan") + "/suppressions";
    // Programs started with environment() have LeakSanitizer told to ignore leaks inside libdbus.
    std::ofstream(leakSuppressions_) << "leak:libdbus\n";
    return true;
}

std::map<std::string, std::string> DesktopSession::environment() const {
    // Programs under test get the Xvfb display, Qt's xcb platform and the leak suppression file.
    return {{"DISPLAY", display_}, {"QT_QPA_PLATFORM", "xcb"}, {"LSAN_OPTIONS", "suppressions=" + leakSuppressions_}};
}

int DesktopSession::xdotool(const std::vector<std::string>& args, std::string* output) const {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Each xdotool call is limited to 10 s and only adds DISPLAY to the test's own environment.
    return runCommand(argv, 10000, output, {{"DISPLAY", display_}});
}

std::string DesktopSession::waitForWindow(const std::string& nameRegex, int timeoutMs) const {
    std::string found;
    // Searches again until xdotool succeeds with some output or the timeout passes; the search
    // prints one window id per line, and only the first line is returned.
    eventually(
        [&] {
            return xdotool({"search", "--onlyvisible", "--name", nameRegex}, &found) == 0 && !found.empty();
        },
        timeoutMs);
    return found.substr(0, found.find('\n'));
}

bool DesktopSession::press(const std::string& window, const std::string& keys) const {
    // The result of focusing is ignored, so only the status of the key command decides the return
    // value.
    xdotool({"windowfocus", "--sync", window});
    return xdotool({"key", "--clearmodifiers", keys}) == 0;
}

bool DesktopSession::type(const std::string& window, const std::string& text) const {
    xdotool({"windowfocus", "--sync", window});
    // A 20 ms delay is left between typed characters.
    return xdotool({"type", "--delay", "20", text}) == 0;
}

bool DesktopSession::click(const std::string& window, int x, int y) const {
    return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}) == 0;
}

bool DesktopSession::drag(const std::string& window, std::pair<int, int> from, std::pair<int, int> to) const {
    xdotool({"windowfocus", "--sync", window});
    // Presses the button at the start point, moves in four equal steps and releases, with sleeps
    // giving the window time to see each event. From (0,0) to (100,40) the moves are (25,10),
    // (50,20), (75,30) and (100,40).
    constexpr int STEPS = 4;
    std::vector<std::string> args{"mousemove", "--window", window, std::to_string(from.first), std::to_string(from.second),
                                  "sleep", "0.1", "mousedown", "1"};
    for (int step = 1; step <= STEPS; ++step) {
        const int x = from.first + (to.first - from.first) * step / STEPS;
        const int y = from.second + (to.second - from.second) * step / STEPS;
        args.insert(args.end(), {"sleep", "0.05", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    }
    args.insert(args.end(), {"sleep", "0.1", "mouseup", "1"});
    return xdotool(args) == 0;
}

std::optional<std::pair<int, int>> DesktopSession::windowSize(const std::string& window) const {
    std::string out;
    // --shell prints KEY=value lines. Only WIDTH and HEIGHT are read, and if either is missing or
    // not positive the result is nullopt.
    if (xdotool({"getwindowgeometry", "--shell", window}, &out) != 0) return std::nullopt;
    int width = -1;
    int height = -1;
    size_t at = 0;
    while (at < out.size()) {
        // On a last line without a newline, find returns npos, and min clamps it to the output's
        // end.
        const size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
        at = end + 1;
    }
    if (width <= 0 || height <= 0) return std::nullopt;
    return std::pair{width, height};
}

bool DesktopSession::screenshot(const std::string& pngPath) const {
    // Saves the root window with ImageMagick's import, limited to 20 s.
    return runCommand({"import", "-window", "root", pngPath}, 20000, nullptr, {{"DISPLAY", display_}}) == 0;
}

}  // namespace qvtest
