// qvedit on a private X display, driven as a person would with xdotool: Find... from the
// Find menu replaces every occurrence of a word through the Find/Replace dialog and the
// saved file holds exactly the result; a line selected by dragging with the mouse is
// copied and pasted; the rows, columns and font chosen through the Options menu and kept
// with Save Options come back at the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "desktop_session.h"
#include "qvedit_on_desktop.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

using std::chrono::milliseconds;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(QveditFindDesktop, ReplaceAllThroughTheDialogSavesEveryReplacement) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string path = qvtest::makeScratchDir("find-desktop") + "/words.txt";
    qvtest::writeFileBytes(path, "the cat sat\nCat and dog\nconcatenate\nno match\n");

    qvtest::ChildProcess editor;
    const std::string window = qvtest::startEditor(desktop, editor, {"/L:VLF", path});
    if (qvtest::xcbPluginMissing(window, editor))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << editor.errors();

    // F~ind, ~Find...: the dialog opens with the keyboard in its Find field.
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"alt+i", "f"}));
    const std::string dialog = desktop.waitForWindow("^QVEDIT Find/Replace$", 10000);
    ASSERT_FALSE(dialog.empty()) << editor.errors();
    ASSERT_TRUE(desktop.type(dialog, "cat"));
    ASSERT_TRUE(desktop.press(dialog, "Tab"));
    ASSERT_TRUE(desktop.type(dialog, "dog"));
    // Enter is Find: the first "cat" is selected and Replace becomes usable. Then All
    // (Hex String is disabled by "dog", so two tabs reach it), and Replace.
    ASSERT_TRUE(qvtest::pressEach(desktop, dialog, {"Return", "Tab", "Tab", "space", "Tab", "Tab", "space"}));
    std::this_thread::sleep_for(milliseconds(300));
    ASSERT_TRUE(desktop.press(dialog, "Escape"));
    EXPECT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow("^QVEDIT Find/Replace$", 100).empty(); }, 5000));
    ASSERT_TRUE(desktop.press(window, "F2"));
    const std::string expected = "the dog sat\ndog and dog\ncondogenate\nno match\n";
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(path) == expected; }, 10000))
        << "saved: " << qvtest::readFileBytes(path);
    ASSERT_TRUE(qvtest::saveWindowGone(desktop));
    ASSERT_TRUE(desktop.press(window, "F4"));
    EXPECT_EQ(editor.wait(10000), 0) << editor.errors();
}

TEST(QveditMouseDesktop, LineSelectedByDraggingIsCopiedAndPasted) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string path = qvtest::makeScratchDir("drag-desktop") + "/rows.txt";
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back("row " + std::to_string(100 + i) + " text");
    qvtest::writeFileBytes(path, joined(lines));

    qvtest::ChildProcess editor;
    const std::string window = qvtest::startEditor(desktop, editor, {"/L:VLF", path});
    if (qvtest::xcbPluginMissing(window, editor))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << editor.errors();
    const auto size = desktop.windowSize(window);
    ASSERT_TRUE(size.has_value());

    // Half-way down the window lies some row of the text area; the drag runs from the
    // first cell of that row to far beyond its line's end: the whole line and its end.
    const int y = size->second / 2;
    ASSERT_TRUE(desktop.drag(window, {6, y}, {size->first * 3 / 4, y}));
    std::this_thread::sleep_for(milliseconds(200));
    // The cursor stands on the dragged line: Home, then paste in front of it.
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"ctrl+Insert", "Home", "shift+Insert", "F2"}));
    std::string saved;
    EXPECT_TRUE(qvtest::eventually(
        [&] {
            saved = qvtest::readFileBytes(path);
            return saved.size() > joined(lines).size();
        },
        10000));
    bool oneLineDoubled = false;
    for (size_t k = 0; k < lines.size() && !oneLineDoubled; ++k) {
        std::vector<std::string> doubled = lines;
        doubled.insert(doubled.begin() + long(k), lines[k]);
        oneLineDoubled = saved == joined(doubled);
    }
    EXPECT_TRUE(oneLineDoubled) << "saved: " << saved;
    ASSERT_TRUE(qvtest::saveWindowGone(desktop));
    ASSERT_TRUE(desktop.press(window, "F4"));
    EXPECT_EQ(editor.wait(10000), 0) << editor.errors();
}

TEST(QveditOptionsDesktop, DimensionsAndFontKeptBySaveOptionsComeBack) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr) << "the test main gives every test its own config directory";
    const std::string path = qvtest::makeScratchDir("options-desktop") + "/small.txt";
    qvtest::writeFileBytes(path, "a few words\n");

    qvtest::ChildProcess first;
    const std::string window = qvtest::startEditor(desktop, first, {"/L:VLF", path});
    if (qvtest::xcbPluginMissing(window, first))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << first.errors();
    ASSERT_FALSE(window.empty()) << first.errors();
    const auto initial = desktop.windowSize(window);
    ASSERT_TRUE(initial.has_value());

    // ~Options, ~Dimensions: one step more rows, one step fewer columns.
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"alt+o", "d"}));
    const std::string dimensions = desktop.waitForWindow("^Set Dimensions$", 10000);
    ASSERT_FALSE(dimensions.empty());
    ASSERT_TRUE(qvtest::pressEach(desktop, dimensions, {"Up", "Tab", "Down", "Return"}));
    ASSERT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow("^Set Dimensions$", 100).empty(); }, 5000));
    // ~Options, ~Fonts: two sizes larger (further down the size list).
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"alt+o", "f"}));
    const std::string fonts = desktop.waitForWindow("^Select Fixed Font$", 10000);
    ASSERT_FALSE(fonts.empty());
    ASSERT_TRUE(qvtest::pressEach(desktop, fonts, {"alt+s", "Down", "Down", "Return"}));
    ASSERT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow("^Select Fixed Font$", 100).empty(); }, 5000));
    std::optional<std::pair<int, int>> chosen;
    ASSERT_TRUE(qvtest::eventually(
        [&] {
            chosen = desktop.windowSize(window);
            return chosen && chosen->second > initial->second;
        },
        5000))
        << "more rows in a larger font make the window taller";
    std::this_thread::sleep_for(milliseconds(300));
    chosen = desktop.windowSize(window);
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"alt+o", "s"}));
    EXPECT_TRUE(qvtest::eventually(
        [&] {
            const std::string profile = qvtest::readFileBytes(std::string(config) + "/quorvane/profile.ini");
            return profile.find("Font") != std::string::npos && profile.find("Dimensions") != std::string::npos;
        },
        5000))
        << "Save Options writes the font and the dimensions";
    ASSERT_TRUE(desktop.press(window, "F4"));
    ASSERT_EQ(first.wait(10000), 0) << first.errors();

    qvtest::ChildProcess second;
    const std::string again = qvtest::startEditor(desktop, second, {"/L:VLF", path});
    ASSERT_FALSE(again.empty()) << second.errors();
    std::optional<std::pair<int, int>> restored;
    EXPECT_TRUE(qvtest::eventually(
        [&] {
            restored = desktop.windowSize(again);
            return restored == chosen;
        },
        5000))
        << "the next start shows the same rows, columns and font: " << (restored ? restored->first : -1) << "x"
        << (restored ? restored->second : -1) << " against " << chosen->first << "x" << chosen->second;
    ASSERT_TRUE(desktop.press(again, "F4"));
    EXPECT_EQ(second.wait(10000), 0) << second.errors();
}

}  // namespace
