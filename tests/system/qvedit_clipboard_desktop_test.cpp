// qvedit's clipboard and line commands on a private X display, used as a person would:
// lines holding 0x00 bytes copied in one qvedit (Shift+Down, Ctrl+Insert) and pasted
// in another (Shift+Insert) land on disk byte for byte; another program (xclip) reads
// the copied text; a "cc"/"cc"/"a" line command typed into the prefix area (line-command
// mode with line numbers, from the saved Modes of the test's own profile) copies the
// block, and the saved file shows the copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "desktop_session.h"
#include "qvedit_on_desktop.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

bool xclipPresent() { return qvtest::runCommand({"sh", "-c", "command -v xclip"}, 5000) == 0; }

TEST(QveditClipboardDesktop, LinesWithNulBytesPassExactlyBetweenTwoEditors) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string dir = qvtest::makeScratchDir("clipboard-desktop");
    const std::string source = dir + "/source.dat";
    const std::string target = dir + "/target.txt";
    const std::string records = std::string("AB\0\0CD\0E", 8) + std::string("\0\0\0\0\0\0\0\0", 8) +
                                std::string("\x01\0XYZ\0\0\x7F", 8);
    qvtest::writeFileBytes(source, records);
    qvtest::writeFileBytes(target, "first\nsecond\n");

    qvtest::ChildProcess from;
    const std::string fromWindow = qvtest::startEditor(desktop, from, {"/L:F8", source}, "source\\.dat");
    if (qvtest::xcbPluginMissing(fromWindow, from))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << from.errors();
    ASSERT_FALSE(fromWindow.empty()) << from.errors();
    qvtest::ChildProcess to;
    const std::string toWindow = qvtest::startEditor(desktop, to, {"/L:VLF", target}, "target\\.txt");
    ASSERT_FALSE(toWindow.empty()) << to.errors();

    // From (1,1) two lines down: records 1 and 2 and the first byte of record 3.
    ASSERT_TRUE(qvtest::pressEach(desktop, fromWindow, {"shift+Down", "shift+Down", "ctrl+Insert"}));
    ASSERT_TRUE(qvtest::pressEach(desktop, toWindow, {"shift+Insert", "F2"}));
    const std::string expected = records.substr(0, 8) + "\n" + records.substr(8, 8) + "\n" + records.substr(16, 1) +
                                 "first\nsecond\n";
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(target) == expected; }, 10000))
        << "the pasted bytes are saved exactly";
    EXPECT_EQ(qvtest::readFileBytes(source), records) << "copying changes nothing";
    ASSERT_TRUE(qvtest::saveWindowGone(desktop));

    if (!xclipPresent()) {
        GTEST_SKIP() << "xclip is missing (scripts/install-deps installs it): the text form is not read";
    }
    // Another program reads the display text of what the second editor copies.
    ASSERT_TRUE(qvtest::pressEach(desktop, toWindow, {"Up", "Up", "Home", "shift+Right", "shift+Right", "ctrl+Insert"}));
    std::string text;
    const auto env = desktop.environment();
    EXPECT_TRUE(qvtest::eventually(
        [&] {
            text.clear();
            return qvtest::runCommand({"xclip", "-o", "-selection", "clipboard"}, 5000, &text, env) == 0 &&
                   text == "AB\xE2\x96\x91";
        },
        10000))
        << "xclip read \"" << text << "\": A, B and the shaded block for the 0x00 byte";

    ASSERT_TRUE(desktop.press(toWindow, "F4"));
    EXPECT_EQ(to.wait(10000), 0) << to.errors();
    ASSERT_TRUE(desktop.press(fromWindow, "F4"));
    EXPECT_EQ(from.wait(10000), 0) << from.errors();
}

TEST(QveditClipboardDesktop, BlockCopyLineCommandTypedInThePrefixArea) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    // Line numbers on and line-command mode, as Save Modes would have stored them.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr) << "the test main gives every test its own config directory";
    std::filesystem::create_directories(std::string(config) + "/quorvane");
    qvtest::writeFileBytes(std::string(config) + "/quorvane/profile.ini",
                           "[KVR-QVEDIT]\nModes=@ByteArray(\\x1\\0\\0\\x1)\n");
    const std::string path = qvtest::makeScratchDir("line-commands-desktop") + "/lines.txt";
    qvtest::writeFileBytes(path, "one\ntwo\nthree\nfour\n");

    qvtest::ChildProcess editor;
    const std::string window = qvtest::startEditor(desktop, editor, {"/L:VLF", path}, "lines\\.txt");
    if (qvtest::xcbPluginMissing(window, editor))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << editor.errors();

    // Esc goes to the prefix area of line 1; "cc" on lines 1 and 2, "a" on line 3.
    ASSERT_TRUE(desktop.press(window, "Escape"));
    ASSERT_TRUE(desktop.type(window, "cc"));
    ASSERT_TRUE(desktop.press(window, "Down"));
    ASSERT_TRUE(desktop.type(window, "cc"));
    ASSERT_TRUE(desktop.press(window, "Down"));
    ASSERT_TRUE(desktop.type(window, "a"));
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"Return", "F2"}));
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(path) == "one\ntwo\nthree\none\ntwo\nfour\n"; },
                                   10000))
        << "saved: " << qvtest::readFileBytes(path);
    ASSERT_TRUE(qvtest::saveWindowGone(desktop));

    ASSERT_TRUE(desktop.press(window, "F4"));
    EXPECT_EQ(editor.wait(10000), 0) << editor.errors();
}

}  // namespace
