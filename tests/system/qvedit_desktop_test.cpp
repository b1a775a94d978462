// qvedit on a private X display, used as a person would: it opens a fixed-80 EBCDIC
// file, xdotool types into it, F2 saves, and the file on disk holds exactly the
// expected bytes; Alt+F9 shows the hex view, whose screenshot is kept as an artefact;
// F4 ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "child_process.h"
#include "desktop_session.h"
#include "test_dirs.h"

namespace {

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Keys and text through the X test extension to the focused window, as a keyboard
// gives them (events sent to a window directly can reach Qt twice for one press).
bool press(const qvtest::DesktopSession& desktop, const std::string& window, const std::string& keys) {
    desktop.xdotool({"windowfocus", "--sync", window});
    return desktop.xdotool({"key", "--clearmodifiers", keys}) == 0;
}

bool typeText(const qvtest::DesktopSession& desktop, const std::string& window, const std::string& text) {
    desktop.xdotool({"windowfocus", "--sync", window});
    return desktop.xdotool({"type", "--delay", "20", text}) == 0;
}

// The environment of qvedit on the display. LeakSanitizer (in sanitizer builds) is told
// of the buffer the desktop bus library keeps to the end of the process, none of qvedit's.
std::map<std::string, std::string> editorEnvironment(const qvtest::DesktopSession& desktop) {
    std::map<std::string, std::string> entries = desktop.environment();
    const std::string path = qvtest::makeScratchDir("lsan") + "/suppressions";
    writeBytes(path, "leak:libdbus\n");
    entries["LSAN_OPTIONS"] = "suppressions=" + path;
    return entries;
}

// Two 80-byte EBCDIC records: "ABCDEFGHI" repeated, then "0123456789" repeated.
std::string ebcdicRecords() {
    std::string bytes;
    for (int i = 0; i < 80; ++i) bytes += char(0xC1 + i % 9);
    for (int i = 0; i < 80; ++i) bytes += char(0xF0 + i % 10);
    return bytes;
}

TEST(QveditDesktop, TypesSavesWithF2AndShowsTheHexView) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string path = qvtest::makeScratchDir("desktop") + "/records.dat";
    writeBytes(path, ebcdicRecords());

    qvtest::ChildProcess editor;
    ASSERT_TRUE(editor.start({qvtest::binDir() + "/qvedit", "/L:F80", "/EBCDIC", path}, editorEnvironment(desktop)));
    const std::string window = desktop.waitForWindow("^QVEDIT - ", 15000);
    if (window.empty() && editor.errors().find("Qt platform plugin") != std::string::npos)
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << editor.errors();

    ASSERT_TRUE(typeText(desktop, window, "HELLO"));
    ASSERT_TRUE(press(desktop, window, "End"));
    ASSERT_TRUE(typeText(desktop, window, "Z"));  // overtype on the record's last byte
    ASSERT_TRUE(press(desktop, window, "F2"));
    std::string expected = ebcdicRecords();
    expected.replace(0, 5, "\xC8\xC5\xD3\xD3\xD6");
    expected[79] = char(0xE9);
    EXPECT_TRUE(waitFor([&] { return readBytes(path) == expected; }, 10000)) << "the saved file holds the typed bytes";

    // The save window closes itself a second after "Saved!".
    EXPECT_TRUE(waitFor([&] { return desktop.waitForWindow("^File Information", 100).empty(); }, 5000));
    ASSERT_TRUE(press(desktop, window, "alt+F9"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::filesystem::create_directories(QV_ARTIFACT_DIR);
    const std::string shot = std::string(QV_ARTIFACT_DIR) + "/qvedit_hex_view.png";
    EXPECT_TRUE(desktop.screenshot(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 0u);

    ASSERT_TRUE(press(desktop, window, "F4"));
    EXPECT_EQ(editor.wait(10000), 0) << "an unmodified document ends without a question\n" << editor.errors();
}

TEST(QveditDesktop, NoNewWithoutAFileEndsWithoutAWindow) {
    qvtest::ChildProcess editor;
    ASSERT_TRUE(editor.start({qvtest::binDir() + "/qvedit", "/nonew"}, {{"QT_QPA_PLATFORM", "offscreen"}}));
    EXPECT_EQ(editor.wait(10000), 0);
}

}  // namespace
