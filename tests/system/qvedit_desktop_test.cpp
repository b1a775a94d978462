// qvedit on a private X display, used as a person would: it opens a fixed-80 EBCDIC
// file, xdotool types into it, F2 saves, and the file on disk holds exactly the
// expected bytes; Alt+F9 shows the hex view, whose screenshot is kept as an artefact;
// F4 ends the program. A word typed into a new file keeps every letter; command-line
// words that look like Qt's options are qvedit's own; with its help in place, start-up
// sounds no tone of missing help.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "child_process.h"
#include "desktop_session.h"
#include "qvedit_on_desktop.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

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
    qvtest::writeFileBytes(path, ebcdicRecords());

    qvtest::ChildProcess editor;
    ASSERT_TRUE(editor.start({qvtest::binDir() + "/qvedit", "/L:F80", "/EBCDIC", path}, desktop.environment()));
    const std::string window = desktop.waitForWindow("^QVEDIT - ", 15000);
    if (qvtest::xcbPluginMissing(window, editor))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << editor.errors();

    ASSERT_TRUE(desktop.type(window, "HELLO"));
    ASSERT_TRUE(desktop.press(window, "End"));
    ASSERT_TRUE(desktop.type(window, "Z"));  // overtype on the record's last byte
    ASSERT_TRUE(desktop.press(window, "F2"));
    std::string expected = ebcdicRecords();
    expected.replace(0, 5, "\xC8\xC5\xD3\xD3\xD6");
    expected[79] = char(0xE9);
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(path) == expected; }, 10000)) << "the saved file holds the typed bytes";

    // The save window closes itself a second after "Saved!".
    EXPECT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow("^File Information", 100).empty(); }, 5000));
    ASSERT_TRUE(desktop.press(window, "alt+F9"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::filesystem::create_directories(QV_ARTIFACT_DIR);
    const std::string shot = std::string(QV_ARTIFACT_DIR) + "/qvedit_hex_view.png";
    EXPECT_TRUE(desktop.screenshot(shot));
    EXPECT_GT(std::filesystem::file_size(shot), 0u);

    ASSERT_TRUE(desktop.press(window, "F4"));
    EXPECT_EQ(editor.wait(10000), 0) << "an unmodified document ends without a question\n" << editor.errors();
}

// Starts qvedit on a file that does not exist yet, answers the load window's "New (Not
// Found)" with OK and returns the editor window's id (empty when it did not come up).
std::string startOnNewFile(qvtest::DesktopSession& desktop, qvtest::ChildProcess& editor,
                           const std::vector<std::string>& words, const std::map<std::string, std::string>& env,
                           const std::string& cwd, const std::string& titlePattern) {
    std::vector<std::string> argv{qvtest::binDir() + "/qvedit"};
    argv.insert(argv.end(), words.begin(), words.end());
    if (!editor.start(argv, env, cwd)) return {};
    const std::string load = desktop.waitForWindow("^File Information", 15000);
    if (load.empty() || !desktop.press(load, "Return")) return {};
    return desktop.waitForWindow(titlePattern, 15000);
}

std::map<std::string, std::string> withEntry(std::map<std::string, std::string> env, const std::string& name,
                                             const std::string& value) {
    env[name] = value;
    return env;
}

TEST(QveditDesktop, TypingIntoANewFileKeepsEveryLetter) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string dir = qvtest::makeScratchDir("desktop-new");
    const std::string path = dir + "/new.txt";

    qvtest::ChildProcess editor;
    const std::string window = startOnNewFile(desktop, editor, {path}, desktop.environment(), dir, "^QVEDIT - ");
    if (qvtest::xcbPluginMissing(window, editor))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << editor.errors();

    ASSERT_TRUE(desktop.type(window, "hello"));
    ASSERT_TRUE(desktop.press(window, "F2"));
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(path) == "hello\r\n"; }, 10000))
        << "on disk: " << qvtest::readFileBytes(path);
    EXPECT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow("^File Information", 100).empty(); }, 5000));
    ASSERT_TRUE(desktop.press(window, "F4"));
    EXPECT_EQ(editor.wait(10000), 0) << editor.errors();
}

// "-reverse" and "-style" are options Qt would take for itself; for qvedit they are a
// word of the title and the name of the file (in the editor's folder).
TEST(QveditDesktop, WordsLikeQtOptionsAreQveditsOwnAndNoMissingHelpToneSounds) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string dir = qvtest::makeScratchDir("desktop-words");
    const std::string tones = dir + "/tones.log";

    qvtest::ChildProcess editor;
    const std::string window =
        startOnNewFile(desktop, editor, {"'Dash", "-reverse", "words'", "-style"},
                       withEntry(desktop.environment(), "QUORVANE_TONE_LOG", tones), dir,
                       "^QVEDIT - Dash -reverse words$");
    if (qvtest::xcbPluginMissing(window, editor))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << "the title keeps -reverse and -style names the file\n" << editor.errors();

    ASSERT_TRUE(desktop.type(window, "x"));
    ASSERT_TRUE(desktop.press(window, "F2"));
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(dir + "/-style") == "x\r\n"; }, 10000));
    EXPECT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow("^File Information", 100).empty(); }, 5000));
    ASSERT_TRUE(desktop.press(window, "F4"));
    EXPECT_EQ(editor.wait(10000), 0) << editor.errors();
    // Start-up is long over: a tone of missing help would be in the log.
    const std::vector<std::string> lines = qvtest::linesOf(qvtest::readFileBytes(tones));
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "100 500"), lines.end()) << "tones: " << qvtest::readFileBytes(tones);
}

TEST(QveditDesktop, NoNewWithoutAFileEndsWithoutAWindow) {
    qvtest::ChildProcess editor;
    ASSERT_TRUE(editor.start({qvtest::binDir() + "/qvedit", "/nonew"}, {{"QT_QPA_PLATFORM", "offscreen"}}));
    EXPECT_EQ(editor.wait(10000), 0);
}

}  // namespace
