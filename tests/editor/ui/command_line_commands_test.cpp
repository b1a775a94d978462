// The command line's commands in a shown window (line-command mode): what each typed
// command does to the cursor, the page, the lines and the view, the boxes that report
// statuses and unknown commands, and SAVE, FILE and QUIT on a loaded file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "editor/document_file.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/progress_windows.h"
#include "qt_application.h"
#include "test_dirs.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace qv {
namespace {

using qvtest::lineTexts;
using Lines = std::vector<std::string>;

// Types commands into the command line of a shown EditorWindow and checks what each leaves in the
// session: the cursor, the top line, the lines and their Modified flag, the hex view, the pending
// line commands and the box reported. CommandWindow shows the window in line-command mode with the
// command line focused, and its enter types one command and answers any box. The table test runs
// every CommandCase on the same 40 sample lines. The file test loads a real CR-LF file to check
// SAVE, FILE and QUIT.
Lines sampleLines() {
    Lines lines{"alpha beta", "gamma", "beta beta"};
    for (int i = 4; i <= 40; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

struct CommandWindow {
    explicit CommandWindow(EditorSession& session) {
        window = std::make_unique<EditorWindow>(session);
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get(), 2000)) ADD_FAILURE() << "the window was not shown";
        window->view()->setWindowMode(WindowMode::LineCommand);
        // Escape in line-command mode is what puts the focus on the command line, which is checked
        // next. Failures are recorded without stopping the construction.
        QTest::keyClick(window->view(), Qt::Key_Escape);
        if (session.focus != FocusArea::CommandLine) ADD_FAILURE() << "the command line has no focus";
    }

    // Types the command and Enter; the box it shows (if any) is answered with `answer`
    // and reported as "title|text". The window's queued commands run before returning.
    std::string enter(const std::string& command, const QString& answer = QStringLiteral("OK")) {
        std::string box;
        const std::shared_ptr<const bool> pollEnded = qvtest::answerMessageBox(box, answer, 300);
        QTest::keyClicks(window->view(), QString::fromStdString(command));
        QTest::keyClick(window->view(), Qt::Key_Return);
        // Only posted meta-calls are delivered here, and that is how the window's queued command
        // gets run inside enter.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // The box poll must end before the test does: its answer writes into `box`.
        if (!QTest::qWaitFor([&] { return *pollEnded; }, 10000)) ADD_FAILURE() << "the box poll did not end";
        return box;
    }

    std::unique_ptr<EditorWindow> window;
};

// One row of the command table holds the cursor, top line and box expected after typing, and the
// lines expected. An empty list of lines also means the document must stay unmodified.
struct CommandCase {
    const char* name;
    const char* typed;
    long cursorLine;
    long cursorColumn;
    long topLine;
    const char* box;  // "" when none is shown
    Lines lines;      // empty: unchanged
    bool hexView = false;
};

class CommandLineTable : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTable, CommandActsAndReports) {
    ASSERT_NE(qvtest::application(), nullptr);
    const CommandCase& c = GetParam();
    EditorSession session;
    qvtest::fillSession(session, sampleLines());
    CommandWindow shown(session);
    registerPrefixLine(session.lineCommands, 2);  // RESET drops it
    EXPECT_EQ(shown.enter(c.typed), c.box);
    EXPECT_EQ(session.view.cursorLine, c.cursorLine);
    EXPECT_EQ(session.view.cursorColumn, c.cursorColumn);
    EXPECT_EQ(long(session.document->topLine), c.topLine);
    EXPECT_EQ(lineTexts(*session.document), c.lines.empty() ? sampleLines() : c.lines);
    EXPECT_EQ(session.document->has(DocFlags::Modified), !c.lines.empty());
    EXPECT_EQ(session.display.hexView, c.hexView);
    EXPECT_EQ(session.lineCommands.entries.empty(), std::string(c.typed) == "RESET");
    EXPECT_EQ(session.focus, FocusArea::CommandLine);
    // Every command, known or not, clears the typed text and leaves the focus on the command line.
    EXPECT_EQ(session.command.text, U"");
}

Lines changed(std::initializer_list<std::pair<size_t, const char*>> edits) {
    Lines lines = sampleLines();
    for (const auto& [index, text] : edits) lines[index] = text;
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLineTable,
    testing::Values(
        CommandCase{"Find", "FIND beta", 1, 7, 1, "Command:|Found on row: 1", {}},
        CommandCase{"FindShortQuoted", "f 'GAMMA'", 2, 1, 1, "Command:|Found on row: 2", {}},
        CommandCase{"FindHex", "find x'6C696E652033'", 30, 1, 7, "Command:|Found on row: 30", {}},
        CommandCase{"FindNothing", "FIND zzz", 1, 1, 1, "Command:|Not found below...", {}},
        CommandCase{"ChangeAll", "CHANGE beta BETA ALL", 3, 9, 1, "Command:|Replaced 3 times!",
                    changed({{0, "alpha BETA"}, {2, "BETA BETA"}})},
        CommandCase{"ChangeOnce", "c X'62657461' \"b\"", 1, 7, 1, "Command:|Replaced on row: 1",
                    changed({{0, "alpha b"}})},
        CommandCase{"Locate", "LOCATE 20", 20, 1, 20, "", {}},
        CommandCase{"LocateBeyondTheEnd", "l 99", 40, 1, 40, "", {}},
        CommandCase{"Bottom", "BOT", 40, 1, 40, "", {}},
        CommandCase{"Down", "down 5", 6, 1, 6, "", {}},
        CommandCase{"UpAtTheTop", "UP 3", 1, 1, 1, "", {}},
        CommandCase{"Top", "TOP", 1, 1, 1, "", {}},
        CommandCase{"Reset", "RESET", 1, 1, 1, "", {}},
        CommandCase{"Hex", "HEX", 1, 1, 1, "", {}, true},
        CommandCase{"Text", "text", 1, 1, 1, "", {}},
        CommandCase{"Unknown", "BOGUS 1", 1, 1, 1, "Command Unknown:|BOGUS 1", {}},
        CommandCase{"MissingOperand", "FIND", 1, 1, 1, "Command Unknown:|FIND", {}},
        CommandCase{"SurplusOperand", "TOP 2", 1, 1, 1, "Command Unknown:|TOP 2", {}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// SAVE writes the file and keeps the window; FILE saves and closes it; QUIT on a
// modified document asks first, and No closes without saving.
TEST(CommandLineFileCommands, SaveFileAndQuit) {
    ASSERT_NE(qvtest::application(), nullptr);
    ProgressWindow::setClosingDelay(50);
    const std::string dir = qvtest::makeScratchDir("command-line");
    const std::string path = dir + "/file.txt";
    // Each step rewrites the file and builds a new session and window, so no step sees another's
    // saved bytes.
    for (const char* step : {"SAVE", "FILE", "QUIT"}) {
        SCOPED_TRACE(step);
        qvtest::writeFileBytes(path, "one two\r\nthree\r\n");
        EditorSession session;
        session.document->fileName = path;
        ASSERT_EQ(loadFile(*session.document, session.view).result, LoadResult::Loaded);
        CommandWindow shown(session);
        // The change makes the document modified, so SAVE and FILE have something to write and
        // QUIT has a reason to ask.
        EXPECT_EQ(shown.enter("CHANGE two 2"), "Command:|Replaced on row: 1");
        // The No answer only matters for QUIT's question, which it declines.
        const std::string box = shown.enter(step, QStringLiteral("No"));
        // The save and the closing are awaited rather than checked at once. After QUIT with No the
        // document stays modified, so that step waits on nothing here.
        ASSERT_TRUE(qvtest::waitUntil([&] { return !session.document->has(DocFlags::Modified) ||
                                                   std::string(step) == "QUIT"; }));
        // Only SAVE keeps the window shown; FILE and QUIT close it.
        ASSERT_TRUE(qvtest::waitUntil([&] { return shown.window->isVisible() == (std::string(step) == "SAVE"); }));
        if (std::string(step) == "QUIT") {
            EXPECT_EQ(box, "Exiting...|File has changed! Save changes?");
            EXPECT_EQ(qvtest::readFileBytes(path), "one two\r\nthree\r\n");
        } else {
            // The CR-LF line ends of the loaded file survive the save.
            EXPECT_EQ(qvtest::readFileBytes(path), "one 2\r\nthree\r\n");
        }
    }
}

}  // namespace
}  // namespace qv
