// The load and save progress windows: the status of each way a load can end (missing
// file, read-only file, read error, loaded, binary), File Information, and saves that
// succeed or fail, with their tones.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <unistd.h>

#include "editor/ui/progress_windows.h"
#include "platform/tone.h"
#include "qt_application.h"
#include "test_dirs.h"
#include "ui_test_support.h"
#include "test_files.h"

namespace qv {
namespace {

// Holds how one run of a load window ended: its final status, whether OK was enabled then, and
// whether the window hid itself within the 1000 wait.
struct LoadOutcome {
    QString status;
    bool okEnabled = false;
    bool closedItself = false;
};

// Shortens the closing delay to 100 so that a window that closes itself does so inside the 1000
// wait below; the status is read as soon as it leaves Loading..., before the window may close.
LoadOutcome load(EditorSession& session) {
    ProgressWindow::setClosingDelay(100);
    LoadOutcome outcome;
    LoadWindow window(session, {}, nullptr);
    window.show();
    const bool ended = qvtest::waitUntil([&] { return window.status() != "Loading..."; });
    EXPECT_TRUE(ended) << "the load ends";
    outcome.status = window.status();
    outcome.okEnabled = window.okButton()->isEnabled();
    // A window that stays open is destroyed when load returns, so the caller sees only the
    // recorded outcome.
    outcome.closedItself = qvtest::waitUntil([&] { return !window.isVisible(); }, 1000);
    return outcome;
}

class LoadWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(qvtest::application(), nullptr);
        // Tones are logged across tests, so each test clears the log and then sees only its own
        // tones.
        clearToneLog();
    }
    // Makes a scratch directory for the files a test writes.
    std::string dir = qvtest::makeScratchDir("load");
    EditorSession session;
};

TEST_F(LoadWindowTest, MissingFileIsNewNotFoundAndStaysOpen) {
    session.document->fileName = dir + "/missing.txt";
    const LoadOutcome outcome = load(session);
    EXPECT_EQ(outcome.status, "New (Not Found)");
    EXPECT_TRUE(outcome.okEnabled);
    EXPECT_FALSE(outcome.closedItself) << "the user reads it and presses OK";
    EXPECT_TRUE(session.document->has(DocFlags::NotFound));
    EXPECT_TRUE(session.ready());
    // A missing file gives a new document of one line that is ready to edit, while the window
    // waits for OK.
    EXPECT_EQ(session.document->lineCount(), 1u);
    EXPECT_EQ(toneLog(), (std::vector<Tone>{{300, 100}}));
}

TEST_F(LoadWindowTest, ReadOnlyFileLoadsWithSaveDisabled) {
    const std::string path = qvtest::makeUnwritableFile(dir + "/readonly.txt", "one\r\ntwo\r\n");
    // makeUnwritableFile returns an empty path when the process could still write the file, and
    // the case is skipped then.
    if (path.empty()) GTEST_SKIP() << "this process can write every file (superuser that cannot drop CAP_DAC_OVERRIDE)";
    session.document->fileName = path;
    const LoadOutcome outcome = load(session);
    // A read-only file loads with ReadOnly and NoSave set, and the window closes itself; the CRLF
    // pairs split the text into two lines, with no empty third line after the last pair.
    EXPECT_EQ(outcome.status, "Loaded (Read Only)");
    EXPECT_TRUE(outcome.closedItself);
    EXPECT_TRUE(session.document->has(DocFlags::ReadOnly));
    EXPECT_TRUE(session.document->has(DocFlags::NoSave));
    EXPECT_EQ(qvtest::lineTexts(*session.document), (std::vector<std::string>{"one", "two"}));
}

TEST_F(LoadWindowTest, ReadErrorIsErrorLoading) {
    // A regular file whose first bytes cannot be read: this process's memory at address 0.
    session.document->fileName = "/proc/self/mem";
    const LoadOutcome outcome = load(session);
    // The read fails, yet OK is enabled and the session is ready.
    EXPECT_EQ(outcome.status, "Error Loading!");
    EXPECT_TRUE(outcome.okEnabled);
    EXPECT_TRUE(session.ready());
}

TEST_F(LoadWindowTest, LoadedFileClosesItselfAndFileInformationShowsIt) {
    qvtest::writeFileBytes(dir + "/text.txt", "alpha\r\nbeta\r\n");
    session.document->fileName = dir + "/text.txt";
    const LoadOutcome outcome = load(session);
    EXPECT_EQ(outcome.status, "Loaded");
    EXPECT_TRUE(outcome.closedItself);
    EXPECT_EQ(qvtest::lineTexts(*session.document), (std::vector<std::string>{"alpha", "beta"}));

    // A second load window on the already loaded session reports Loaded straight after
    // construction, before show, with OK already enabled; File Information uses it this way.
    LoadWindow information(session, {}, nullptr);
    EXPECT_EQ(information.status(), "Loaded");
    EXPECT_TRUE(information.okButton()->isEnabled());
}

TEST_F(LoadWindowTest, BinaryDataSwitchesToFixedEightyInTheHexView) {
    // 200 bytes with a NUL at index 10 make the file binary: the switch callback runs and the
    // format becomes fixed 80-byte records, so the 200 bytes load as three lines of 80, 80 and 40.
    std::string bytes(200, 'a');
    bytes[10] = '\0';
    qvtest::writeFileBytes(dir + "/binary.dat", bytes);
    session.document->fileName = dir + "/binary.dat";
    ProgressWindow::setClosingDelay(100);
    bool switched = false;
    LoadWindow window(session, [&] { switched = true; }, nullptr);
    window.show();
    ASSERT_TRUE(qvtest::waitUntil([&] { return window.status() != "Loading..."; }));
    EXPECT_TRUE(switched);
    EXPECT_TRUE(session.document->format.fixed);
    EXPECT_EQ(session.document->format.recordLength, 80);
    // The format words sit in adjacent labels, so the loop looks for Fixed-Arbitrary directly
    // followed by 80 byte blocks.
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    bool shownWords = false;
    for (int i = 0; i + 1 < labels.size(); ++i)
        if (labels[i]->text() == "Fixed-Arbitrary" && labels[i + 1]->text() == "80 byte blocks") shownWords = true;
    EXPECT_TRUE(shownWords);
    EXPECT_EQ(session.document->lineCount(), 3u);
}

// Saves reuse the load fixture for its scratch directory and its cleared tone log.
class SaveWindowTest : public LoadWindowTest {};

TEST_F(SaveWindowTest, SaveEndsSavedAndClosesItself) {
    qvtest::fillSession(session, {"one", "", "three"});
    session.document->fileName = dir + "/out.txt";
    ProgressWindow::setClosingDelay(100);
    SaveWindow window(session, nullptr);
    // The window already reads Saving... before it is shown.
    EXPECT_EQ(window.status(), "Saving...");
    window.show();
    ASSERT_TRUE(qvtest::waitUntil([&] { return window.status() != "Saving..."; }));
    EXPECT_EQ(window.status(), "Saved!");
    EXPECT_TRUE(window.saved());
    EXPECT_TRUE(qvtest::waitUntil([&] { return !window.isVisible(); }, 1000));
    // Every line, the empty one too, is written with CRLF after it.
    EXPECT_EQ(qvtest::readFileBytes(dir + "/out.txt"), "one\r\n\r\nthree\r\n");
    EXPECT_EQ(toneLog(), (std::vector<Tone>{{2500, 50}}));
}

TEST_F(SaveWindowTest, SaveThatCannotOpenItsFileIsErrorSaving) {
    qvtest::fillSession(session, {"one"});
    // The parent directories do not exist, so the file cannot be opened.
    session.document->fileName = dir + "/no/such/dir/out.txt";
    SaveWindow window(session, nullptr);
    window.show();
    ASSERT_TRUE(qvtest::waitUntil([&] { return window.status() != "Saving..."; }));
    EXPECT_EQ(window.status(), "Error Saving!");
    EXPECT_FALSE(window.saved());
    // OK may become enabled only after the status changes, so the test waits for it.
    EXPECT_TRUE(qvtest::waitUntil([&] { return window.okButton()->isEnabled(); }));
    // waitUntil returning false means the window was still visible after 300.
    EXPECT_FALSE(qvtest::waitUntil([&] { return !window.isVisible(); }, 300)) << "stays for the user to read";
    EXPECT_EQ(toneLog(), (std::vector<Tone>{{300, 100}, {600, 50}}));
}

}  // namespace
}  // namespace qv
