// Undo and redo in qvedit as a process on a private X display, used as a person would:
// xdotool types, Ctrl+Z undoes, Ctrl+Y redoes, F2 saves, and the file on disk holds
// exactly the bytes of the state saved; Alt+Backspace undoes past the save, and undoing
// back to the state saved lets F4 end the program without asking.
#include <gtest/gtest.h>

#include "child_process.h"
#include "desktop_session.h"
#include "qvedit_on_desktop.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

TEST(QveditUndoDesktop, TypeUndoRedoAndSaveWriteTheRightBytes) {
    qvtest::DesktopSession desktop;
    if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here";
    const std::string path = qvtest::makeScratchDir("desktop-undo") + "/lines.txt";
    qvtest::writeFileBytes(path, "abc\r\ndef\r\n");

    qvtest::ChildProcess editor;
    const std::string window = qvtest::startEditor(desktop, editor, {path});
    if (qvtest::xcbPluginMissing(window, editor))
        GTEST_SKIP() << "the Qt xcb platform plugin is missing (package qt6-qpa-plugins): " << editor.errors();
    ASSERT_FALSE(window.empty()) << editor.errors();
    auto onDisk = [&](const std::string& bytes) {
        return qvtest::eventually([&] { return qvtest::readFileBytes(path) == bytes; }, 10000);
    };

    ASSERT_TRUE(desktop.type(window, "XY"));  // overtypes "ab"
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"ctrl+z", "ctrl+y", "Down"}));
    ASSERT_TRUE(desktop.type(window, "Q"));
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"ctrl+z", "F2"}));
    EXPECT_TRUE(onDisk("XYc\r\ndef\r\n")) << "typed, undone, redone; the second line's change undone: "
                                          << qvtest::readFileBytes(path);
    ASSERT_TRUE(qvtest::saveWindowGone(desktop));

    // Undo reaches past the save; saving again writes the state undone to.
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"alt+BackSpace", "F2"}));
    EXPECT_TRUE(onDisk("abc\r\ndef\r\n")) << qvtest::readFileBytes(path);
    ASSERT_TRUE(qvtest::saveWindowGone(desktop));

    // Redo changes the document; undoing back to the state saved leaves nothing to save.
    ASSERT_TRUE(qvtest::pressEach(desktop, window, {"ctrl+y", "ctrl+z", "F4"}));
    EXPECT_EQ(editor.wait(10000), 0) << "no question: the document is as saved\n" << editor.errors();
    EXPECT_EQ(qvtest::readFileBytes(path), "abc\r\ndef\r\n");
}

}  // namespace
