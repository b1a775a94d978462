// qvedit on a private X display; see qvedit_on_desktop.h.
#include "qvedit_on_desktop.h"

#include <chrono>
#include <thread>

#include "test_dirs.h"
#include "test_waits.h"

namespace qvtest {

std::string startEditor(DesktopSession& desktop, ChildProcess& editor, const std::vector<std::string>& words,
                        const std::string& titleRegex) {
    std::vector<std::string> argv{binDir() + "/qvedit"};
    argv.insert(argv.end(), words.begin(), words.end());
    // An empty string means either that the process did not start or that no matching window
    // appeared within 15 seconds.
    if (!editor.start(argv, desktop.environment())) return {};
    return desktop.waitForWindow(titleRegex, 15000);
}

bool pressEach(const DesktopSession& desktop, const std::string& window, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (!desktop.press(window, key)) return false;
        // Stops at the first key that fails, leaving the rest unpressed; each press is followed by
        // a 100 ms pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool saveWindowGone(const DesktopSession& desktop) {
    // Polls for up to 5 seconds, each probe looking 100 ms for a title starting "File
    // Information".
    return eventually([&] { return desktop.waitForWindow("^File Information", 100).empty(); }, 5000);
}

bool xcbPluginMissing(const std::string& window, const ChildProcess& editor) {
    // Needs both conditions, so a missing window with other errors still counts as a failure.
    return window.empty() && editor.errors().find("Qt platform plugin") != std::string::npos;
}

}  // namespace qvtest
