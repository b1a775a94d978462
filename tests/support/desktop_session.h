// Test helper for whole-system tests: a private X display (Xvfb started with
// -displayfd so it picks a free display) and xdotool input on it, as a person would
// use the desktop. Every wait is bounded.
#pragma once
#include <map>
#include <optional>
#include <utility>
#include <string>

#include "child_process.h"

namespace qvtest {

class DesktopSession {
public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts Xvfb with one screen of `width` x `height` x 24; false when it cannot.
    bool start(int width = 1024, int height = 768);
    // ":<n>", for the DISPLAY variable of the programs under test.
    const std::string& display() const { return display_; }
    // The environment entries the programs under test need (DISPLAY, QT_QPA_PLATFORM=xcb,
    // and LSAN_OPTIONS naming suppressions for the buffer the desktop bus library keeps
    // to the end of a process on a real display, which is no leak of the program's).
    std::map<std::string, std::string> environment() const;

    // Waits up to `timeoutMs` for a visible window whose name matches the regular
    // expression; returns its id or an empty string.
    std::string waitForWindow(const std::string& nameRegex, int timeoutMs) const;
    // Runs xdotool with the arguments on this display; returns its exit status.
    int xdotool(const std::vector<std::string>& args, std::string* output = nullptr) const;
    // Focuses the window and presses the keys through the X test extension, as a
    // keyboard gives them to the focused window (events sent to a window directly can
    // reach Qt twice for one press).
    bool press(const std::string& window, const std::string& keys) const;
    // Focuses the window and types the text through the X test extension.
    bool type(const std::string& window, const std::string& text) const;
    // Clicks mouse button 1 at window-relative (x, y).
    bool click(const std::string& window, int x, int y) const;
    // Focuses the window, presses button 1 at window-relative `from`, moves the pointer in
    // steps to `to` and lets the button go there.
    bool drag(const std::string& window, std::pair<int, int> from, std::pair<int, int> to) const;
    // The window's width and height; none when xdotool cannot tell.
    std::optional<std::pair<int, int>> windowSize(const std::string& window) const;
    // Saves the whole screen as a PNG file.
    bool screenshot(const std::string& pngPath) const;

private:
    ChildProcess server_;
    std::string display_;
    std::string leakSuppressions_;
};

}  // namespace qvtest
