// The File menu of the editor window driven in-process: every command with its questions
// and dialogs answered, its refusals under the document's flags, and the input focus
// after Open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <sys/stat.h>

#include "editor/document_file.h"
#include "editor/ui/editor_view.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/file_format_dialog.h"
#include "editor/ui/progress_windows.h"
#include "platform/tone.h"
#include "qt_application.h"
#include "test_dirs.h"
#include "test_files.h"
#include "ui_test_support.h"

namespace qv {
namespace {

// Runs each File menu command of an EditorWindow on "orig.txt", loaded from a scratch folder and
// edited. It checks what was asked, the progress statuses, any refusal tone, the lines, the file
// name, the bytes on disk and whether the window closed. ModalAnswerer polls for modal windows and
// answers them from a queue. FileCommandsTest loads the document and replaces the file dialog with
// a chooser that returns the case's chosen name, and its run triggers a menu item and delivers the
// queued command. FILE_CASES holds one scenario per row, and further tests cover files the user
// may not read or write and where the keyboard goes after Open and New.
enum class Answer { Yes, No, Ok, OkLf, Cancel };

// Answers each modal window as it comes up: message boxes and the File Format dialog
// from the list in order (OkLf chooses LF lines first), progress windows with OK once
// they have ended. Records what was asked ("title|text", or the dialog's title) and
// each progress window's last status. A box with no answer left gets No.
class ModalAnswerer {
public:
    // Polling every 10 ms lets modal windows be answered while the command's own modal event loop
    // runs.
    explicit ModalAnswerer(std::vector<Answer> answers) : answers_(answers.begin(), answers.end()) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start(10);
    }
    std::vector<std::string> asked;
    std::vector<std::string> statuses;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        // Each window is answered once. QPointer entries turn null when their window is destroyed,
        // so a later window at the same address is not taken for a handled one.
        if (modal == nullptr || std::count(handled_.begin(), handled_.end(), modal) > 0) return;
        if (auto* progress = qobject_cast<ProgressWindow*>(modal)) {
            // A progress window is left alone until its OK button is enabled, and its status is
            // read only then.
            if (!progress->okButton()->isEnabled()) return;
            handled_.emplace_back(modal);
            statuses.push_back(progress->status().toStdString());
            progress->okButton()->click();
            return;
        }
        handled_.emplace_back(modal);
        const Answer answer = answers_.empty() ? Answer::No : answers_.front();
        if (!answers_.empty()) answers_.pop_front();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            asked.push_back((box->windowTitle() + "|" + box->text()).toStdString());
            // Any answer other than Yes clicks the No button.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == (answer == Answer::Yes ? "Yes" : "No")) button->click();
            return;
        }
        // Any other modal window is recorded by its title alone.
        asked.push_back(modal->windowTitle().toStdString());
        auto* format = qobject_cast<FileFormatDialog*>(modal);
        // Unchecking the CR box leaves LF-only lines, as the "ONE\ntwo\n" of SaveAsInANewFormat
        // shows.
        if (format != nullptr && answer == Answer::OkLf) format->crBox()->setChecked(false);
        // Only Ok and OkLf accept the File Format dialog. Cancel, Yes and No reject it, and any
        // other dialog is rejected whatever the answer.
        if (format != nullptr && (answer == Answer::Ok || answer == Answer::OkLf)) format->accept();
        else qobject_cast<QDialog*>(modal)->reject();
    }

    QTimer poll_;
    std::deque<Answer> answers_;
    std::vector<QPointer<QWidget>> handled_;
};

enum class Command { New, Open, ImportAppend, ImportReplace, Save, SaveAs, SaveExit, Exit };

// The texts must match the menu's exactly, ampersands included; "&&" stands for a literal
// ampersand in a Qt label.
const char* menuText(Command command) {
    switch (command) {
    case Command::New: return "&New";
    case Command::Open: return "&Open";
    case Command::ImportAppend: return "Import A&ppend";
    case Command::ImportReplace: return "Import &Replace";
    case Command::Save: return "&Save";
    case Command::SaveAs: return "Save &as...";
    case Command::SaveExit: return "Save && E&xit";
    case Command::Exit: return "&Exit";
    }
    return "";
}

const std::string ORIGINAL = "one\r\ntwo\r\n";
const std::string SAVED = "ONE\r\ntwo\r\n";          // the edited document in CR-LF lines
// Each 3-character line is padded with spaces to 8 bytes, with no line ends: "ONE" plus five
// spaces, then "two" plus five.
const std::string PADDED = "ONE     two     ";       // the same as Fixed-Absolute 8
const std::string OTHER = "alpha\r\nbeta\r\n";
const std::vector<std::string> EDITED{"ONE", "two"};
const std::string NEW_Q = "New File...|Save Changes First?";
const std::string OPEN_Q = "Open File...|Save Changes First?";
const std::string EXIT_Q = "Exiting...|File has changed! Save changes?";
const std::string FIXED_Q =
    "Saving...|This file has a Fixed-Absolute format,\nand one or more lines is the\nWRONG length. Saving now will\n"
    "cause data truncation and/or padding!\n\nProceed with Save anyway?";
const std::string FORMAT = "File Format:";
constexpr uint8_t READ_ONLY = DocFlags::ReadOnly | DocFlags::NoSave;

// One File menu scenario. The defaults describe a modified "orig.txt" whose lines, name and bytes
// on disk stay as SetUp left them, and whose window stays open.
struct FileCase {
    const char* name;
    Command command;
    uint8_t flags = 0;            // added to those of the loaded "orig.txt"
    // false clears Modified before the command runs.
    bool modified = true;
    bool fixedAbsolute = false;   // the document is Fixed-Absolute 8 (its lines are 3 long)
    const char* chosen = "";      // the file dialog's answer in the scratch folder; "" is Cancel
    // The answers are fed to ModalAnswerer in order, and the asked list is compared in the same
    // order.
    std::vector<Answer> answers = {};
    std::vector<std::string> asked = {};
    std::vector<std::string> statuses = {};
    bool refused = false;         // the 60 Hz tone
    // The lines expected afterwards; EDITED means the command left the text alone.
    std::vector<std::string> lines = EDITED;
    const char* nameAfter = "orig.txt";  // "Untitled" for any Untitled name
    std::string originalAfter = ORIGINAL;
    std::string chosenAfter = {};  // checked when not empty
    bool closed = false;
};

// Lets GoogleTest print a case by its name in failure messages.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

using C = Command;
using A = Answer;

// Under READ_ONLY, Yes saves through Save as, so the file chooser and an extra File Format dialog
// come up. A Save as into "no-dir", a folder never made, ends in "Error Saving!" yet still renames
// the document. Save & Exit writes the padded Fixed-Absolute bytes without the question that Save
// asks.
const FileCase FILE_CASES[] = {
    {.name = "NewUnmodifiedAsksOnlyTheFormat", .command = C::New, .modified = false, .answers = {A::Ok},
     .asked = {FORMAT}, .lines = {""}, .nameAfter = "Untitled"},
    {.name = "NewSavesFirstOnYes", .command = C::New, .answers = {A::Yes, A::Ok}, .asked = {NEW_Q, FORMAT},
     .statuses = {"Saved!"}, .lines = {""}, .nameAfter = "Untitled", .originalAfter = SAVED},
    {.name = "NewWithNoThenFormatCancelled", .command = C::New, .answers = {A::No, A::Cancel},
     .asked = {NEW_Q, FORMAT}, .refused = true},
    {.name = "NewRefusedUnderNoNew", .command = C::New, .flags = DocFlags::NoNew, .refused = true},
    {.name = "NewUnderReadOnlyAsksAndNoDiscards", .command = C::New, .flags = READ_ONLY, .answers = {A::No, A::Ok},
     .asked = {NEW_Q, FORMAT}, .lines = {""}, .nameAfter = "Untitled"},
    {.name = "NewUnderReadOnlyYesSavesAs", .command = C::New, .flags = READ_ONLY, .chosen = "new.txt",
     .answers = {A::Yes, A::Ok, A::Ok}, .asked = {NEW_Q, FORMAT, FORMAT}, .statuses = {"Saved!"}, .lines = {""},
     .nameAfter = "Untitled", .chosenAfter = SAVED},
    {.name = "NewStaysWhenSaveAsIsCancelled", .command = C::New, .flags = DocFlags::NoSave, .answers = {A::Yes},
     .asked = {NEW_Q}},
    {.name = "NewStaysWhenTheSaveIsRefused", .command = C::New, .fixedAbsolute = true, .answers = {A::Yes, A::No},
     .asked = {NEW_Q, FIXED_Q}},
    {.name = "NewUnderNoSaveAndNoSaveAsDoesNotAsk", .command = C::New,
     .flags = DocFlags::NoSave | DocFlags::NoSaveAs, .answers = {A::Ok}, .asked = {FORMAT}, .lines = {""},
     .nameAfter = "Untitled"},
    {.name = "OpenLoadsTheChosenFile", .command = C::Open, .modified = false, .chosen = "other.txt",
     .answers = {A::Ok}, .asked = {FORMAT}, .statuses = {"Loaded"}, .lines = {"alpha", "beta"},
     .nameAfter = "other.txt", .chosenAfter = OTHER},
    {.name = "OpenSavesFirstOnYes", .command = C::Open, .chosen = "other.txt", .answers = {A::Yes, A::Ok},
     .asked = {OPEN_Q, FORMAT}, .statuses = {"Saved!", "Loaded"}, .lines = {"alpha", "beta"},
     .nameAfter = "other.txt", .originalAfter = SAVED},
    {.name = "OpenWithNoThenFormatCancelled", .command = C::Open, .chosen = "other.txt",
     .answers = {A::No, A::Cancel}, .asked = {OPEN_Q, FORMAT}, .refused = true},
    {.name = "OpenCancelledInTheFileDialog", .command = C::Open, .modified = false},
    {.name = "OpenUnderReadOnlyAsksAndNoDiscards", .command = C::Open, .flags = READ_ONLY, .chosen = "other.txt",
     .answers = {A::No, A::Ok}, .asked = {OPEN_Q, FORMAT}, .statuses = {"Loaded"}, .lines = {"alpha", "beta"},
     .nameAfter = "other.txt"},
    {.name = "OpenStaysWhenTheSaveIsRefused", .command = C::Open, .fixedAbsolute = true, .chosen = "other.txt",
     .answers = {A::Yes, A::No}, .asked = {OPEN_Q, FIXED_Q}},
    {.name = "OpenStaysWhenSaveAsFails", .command = C::Open, .flags = DocFlags::NoSave, .chosen = "no-dir/x.txt",
     .answers = {A::Yes, A::Ok}, .asked = {OPEN_Q, FORMAT}, .statuses = {"Error Saving!"}, .nameAfter = "no-dir/x.txt"},
    {.name = "OpenOfAMissingFileIsNewNotFound", .command = C::Open, .modified = false, .chosen = "missing.txt",
     .answers = {A::Ok}, .asked = {FORMAT}, .statuses = {"New (Not Found)"}, .lines = {""},
     .nameAfter = "missing.txt"},
    {.name = "OpenRefusedUnderNoOpen", .command = C::Open, .flags = DocFlags::NoOpen, .chosen = "other.txt",
     .refused = true},
    {.name = "ImportAppend", .command = C::ImportAppend, .chosen = "other.txt",
     .lines = {"ONE", "two", "alpha", "beta"}, .chosenAfter = OTHER},
    {.name = "ImportReplace", .command = C::ImportReplace, .chosen = "other.txt", .lines = {"alpha", "beta"}},
    {.name = "ImportAppendRefusedUnderNoOpen", .command = C::ImportAppend, .flags = DocFlags::NoOpen,
     .chosen = "other.txt", .refused = true},
    {.name = "ImportReplaceRefusedUnderNoOpen", .command = C::ImportReplace, .flags = DocFlags::NoOpen,
     .chosen = "other.txt", .refused = true},
    {.name = "SaveWritesTheFile", .command = C::Save, .statuses = {"Saved!"}, .originalAfter = SAVED},
    {.name = "SaveRefusedUnderNoSave", .command = C::Save, .flags = DocFlags::NoSave, .refused = true},
    {.name = "SaveRefusedUnderReadOnly", .command = C::Save, .flags = READ_ONLY, .refused = true},
    {.name = "SaveFixedAbsoluteWrongLengthNo", .command = C::Save, .fixedAbsolute = true, .answers = {A::No},
     .asked = {FIXED_Q}},
    {.name = "SaveFixedAbsoluteWrongLengthYes", .command = C::Save, .fixedAbsolute = true, .answers = {A::Yes},
     .asked = {FIXED_Q}, .statuses = {"Saved!"}, .originalAfter = PADDED},
    {.name = "SaveAsInANewFormat", .command = C::SaveAs, .chosen = "new.txt", .answers = {A::OkLf},
     .asked = {FORMAT}, .statuses = {"Saved!"}, .nameAfter = "new.txt", .chosenAfter = "ONE\ntwo\n"},
    {.name = "SaveAsWithFormatCancelledWritesTheOldFormat", .command = C::SaveAs, .chosen = "new.txt",
     .answers = {A::Cancel}, .asked = {FORMAT}, .statuses = {"Saved!"}, .nameAfter = "new.txt",
     .chosenAfter = SAVED},
    {.name = "SaveAsCancelledInTheFileDialog", .command = C::SaveAs},
    {.name = "SaveAsRefusedUnderNoSaveAs", .command = C::SaveAs, .flags = DocFlags::NoSaveAs, .chosen = "new.txt",
     .refused = true},
    {.name = "SaveAsAllowedUnderReadOnly", .command = C::SaveAs, .flags = READ_ONLY, .chosen = "new.txt",
     .answers = {A::Ok}, .asked = {FORMAT}, .statuses = {"Saved!"}, .nameAfter = "new.txt", .chosenAfter = SAVED},
    {.name = "SaveAndExit", .command = C::SaveExit, .statuses = {"Saved!"}, .originalAfter = SAVED, .closed = true},
    {.name = "SaveAndExitSkipsTheFixedAbsoluteCheck", .command = C::SaveExit, .fixedAbsolute = true,
     .statuses = {"Saved!"}, .originalAfter = PADDED, .closed = true},
    {.name = "SaveAndExitRefusedUnderNoSave", .command = C::SaveExit, .flags = DocFlags::NoSave, .refused = true},
    {.name = "ExitSavesOnYes", .command = C::Exit, .answers = {A::Yes}, .asked = {EXIT_Q}, .statuses = {"Saved!"},
     .originalAfter = SAVED, .closed = true},
    {.name = "ExitWithoutSavingOnNo", .command = C::Exit, .answers = {A::No}, .asked = {EXIT_Q}, .closed = true},
    {.name = "ExitUnmodifiedAsksNothing", .command = C::Exit, .modified = false, .closed = true},
    {.name = "ExitUnderReadOnlyNoDiscards", .command = C::Exit, .flags = READ_ONLY, .answers = {A::No},
     .asked = {EXIT_Q}, .closed = true},
    {.name = "ExitUnderReadOnlyYesSavesAs", .command = C::Exit, .flags = READ_ONLY, .chosen = "new.txt",
     .answers = {A::Yes, A::Ok}, .asked = {EXIT_Q, FORMAT}, .statuses = {"Saved!"}, .nameAfter = "new.txt",
     .chosenAfter = SAVED, .closed = true},
    {.name = "ExitStaysWhenSaveAsIsCancelled", .command = C::Exit, .flags = DocFlags::NoSave, .answers = {A::Yes},
     .asked = {EXIT_Q}},
    {.name = "ExitUnderNoSaveAndNoSaveAsAsksNothing", .command = C::Exit,
     .flags = DocFlags::NoSave | DocFlags::NoSaveAs, .closed = true},
};

// A window on "orig.txt" loaded from the scratch folder, with its first line edited.
class FileCommandsTest : public testing::Test {
protected:
    // Every test starts from fresh "orig.txt" and "other.txt", with "orig.txt" loaded and its
    // first line replaced by "ONE", so the document is modified and holds EDITED.
    void SetUp() override {
        ASSERT_NE(qvtest::application(), nullptr);
        ProgressWindow::setClosingDelay(50);
        qvtest::writeFileBytes(path("orig.txt"), ORIGINAL);
        qvtest::writeFileBytes(path("other.txt"), OTHER);
        session.document->fileName = path("orig.txt");
        ASSERT_EQ(loadFile(*session.document, session.view).result, LoadResult::Loaded);
        ASSERT_TRUE(setLineText(*session.document, 1, reinterpret_cast<const uint8_t*>("ONE"), 3, GrowMargin::Paste));
        window = std::make_unique<EditorWindow>(session);
        // The chooser ignores its arguments and answers with the case's name in the scratch
        // folder. When no name is set it returns an empty string, read as Cancel.
        window->fileCommands().setFileChooser([this](QWidget*, const QString&, const QString&, bool) {
            return chosen.empty() ? QString() : QString::fromStdString(path(chosen));
        });
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 2000));
        // Tones played while loading and showing do not count toward any test.
        clearToneLog();
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Runs the File menu item as a click would, modal windows and all.
    void run(Command command) {
        // The File menu is the first in the menu bar, and every action with the command's text is
        // triggered.
        QMenu* fileMenu = window->menuBar()->actions().front()->menu();
        for (QAction* action : fileMenu->actions())
            if (action->text() == menuText(command)) action->trigger();
        // Modal windows that the command opens run their own event loops, in which the answerer's
        // timer keeps firing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the queued command
    }

    std::string dir = qvtest::makeScratchDir("file-commands");
    std::string chosen;
    EditorSession session;
    std::unique_ptr<EditorWindow> window;
};

class FileCommandTable : public FileCommandsTest, public testing::WithParamInterface<FileCase> {};

TEST_P(FileCommandTable, CommandAsksRefusesLoadsAndSaves) {
    const FileCase& c = GetParam();
    Document& before = *session.document;
    // The case's flags are added, never removed, on top of those the load set.
    before.flags |= c.flags;
    if (!c.modified) before.flags &= uint8_t(~DocFlags::Modified);
    if (c.fixedAbsolute) before.format = RecordFormat{8, true, Delimiter::CrLf, true};
    chosen = c.chosen;

    // The answerer is made before run, so its timer is already polling when the first modal window
    // opens.
    ModalAnswerer answerer(c.answers);
    run(c.command);

    EXPECT_EQ(answerer.asked, c.asked);
    EXPECT_EQ(answerer.statuses, c.statuses);
    const std::vector<Tone> tones = toneLog();
    // A refusal is any 60 Hz tone, however many other tones played.
    EXPECT_EQ(std::count(tones.begin(), tones.end(), Tone{60, 100}) > 0, c.refused);
    EXPECT_EQ(qvtest::lineTexts(*session.document), c.lines);
    const std::string& name = session.document->fileName;
    if (std::string(c.nameAfter) == "Untitled") {
        // New names the document with an "Untitled" prefix, so only the start of the name is
        // checked.
        EXPECT_EQ(name.rfind("Untitled", 0), 0u) << name;
    } else {
        EXPECT_EQ(name, path(c.nameAfter));
    }
    EXPECT_EQ(qvtest::readFileBytes(path("orig.txt")), c.originalAfter);
    if (!c.chosenAfter.empty()) {
        // For Open and Import the chosen file must stay as it was; for Save as it must hold the
        // saved bytes.
        EXPECT_EQ(qvtest::readFileBytes(path(c.chosen)), c.chosenAfter);
    }
    if (std::count(c.statuses.begin(), c.statuses.end(), "Saved!") > 0) {
        EXPECT_FALSE(session.document->has(DocFlags::Modified)) << "a save clears Modified";
    }
    EXPECT_EQ(!window->isVisible(), c.closed);
    if (!c.closed) {
        // The title follows the file name, including a name set by a failed Save as.
        EXPECT_EQ(window->windowTitle().toStdString(), "QVEDIT - " + name);
    }
    // No modal window may be left open once the command has returned.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(FileMenu, FileCommandTable, testing::ValuesIn(FILE_CASES),
                         [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Files this user may not write are never saved over, whatever the folder allows: one
// that became read-only after loading (Save), one of mode 0400 and one of mode 0000
// (Save as onto them). "Error Saving!" is shown and the changes stay unsaved.
TEST_F(FileCommandsTest, SaveOverAFileTheUserMayNotWriteIsErrorSaving) {
    struct Case {
        const char* name;
        Command command;
        mode_t mode;
        const char* target;  // "orig.txt" itself, or "other.txt" chosen for Save as
    };
    const Case cases[] = {
        {"ReadOnlyAfterLoading", Command::Save, 0400, "orig.txt"},
        {"SaveAsOntoA0400File", Command::SaveAs, 0400, "other.txt"},
        {"SaveAsOntoA0000File", Command::SaveAs, 0000, "other.txt"},
    };
    // The cases share one fixture. Since every save fails, the document stays modified and each
    // case starts with unsaved changes.
    for (const Case& c : cases) {
        const std::string target = path(c.target);
        const std::string original = qvtest::readFileBytes(target);
        // A 0000 file gets the unreadable helper. Both helpers return an empty string when this
        // process can bypass the permissions.
        const std::string made = c.mode == 0000 ? qvtest::makeUnreadableFile(target, original)
                                                : qvtest::makeUnwritableFile(target, original);
        if (made.empty()) GTEST_SKIP() << "this process can write every file (superuser that cannot drop its rights)";
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        // Only Save as reads chosen; Save writes to the loaded file.
        chosen = c.target;
        clearToneLog();
        // Ok answers the File Format dialog that Save as raises; Save raises none.
        ModalAnswerer answerer({Answer::Ok});
        run(c.command);
        EXPECT_EQ(answerer.statuses, std::vector<std::string>{"Error Saving!"}) << c.name;
        EXPECT_TRUE(session.document->has(DocFlags::Modified)) << c.name;
        EXPECT_TRUE(window->isVisible());
        // Write permission is given back so the bytes can be read and compared.
        chmod(target.c_str(), 0600);
        EXPECT_EQ(qvtest::readFileBytes(target), original) << c.name;
        const std::vector<Tone> tones = toneLog();
        // Exactly one {600, 50} tone goes with each failed save.
        EXPECT_EQ(std::count(tones.begin(), tones.end(), Tone{600, 50}), 1) << c.name;
    }
}

// Opening a file that exists but cannot be read is an error, not a new file: its empty
// document cannot be saved over it, and changes typed into it are still asked about.
TEST_F(FileCommandsTest, OpenOfAnUnreadableFileIsErrorLoadingAndNeverSavedOver) {
    if (qvtest::makeUnreadableFile(path("locked.txt"), "secret\r\n").empty())
        GTEST_SKIP() << "this process can read every file (superuser that cannot drop its rights)";
    // The document is unmodified, so Open asks no save question before the File Format dialog.
    session.document->flags &= uint8_t(~DocFlags::Modified);
    chosen = "locked.txt";
    {
        ModalAnswerer answerer({Answer::Ok});
        run(Command::Open);
        EXPECT_EQ(answerer.statuses, std::vector<std::string>{"Error Loading!"});
    }
    // NoSave without NotFound tells an unreadable file from a missing one, which loads as "New
    // (Not Found)".
    EXPECT_TRUE(session.document->has(DocFlags::NoSave));
    EXPECT_FALSE(session.document->has(DocFlags::NotFound));
    const PixelRect& text = window->view()->gridLayout().text;
    // After Open the text area has no focus until clicked, so the click is needed before typing
    // counts.
    QTest::mouseClick(window->view(), Qt::LeftButton, {}, QPoint(text.x + 2, text.y + 2));
    QTest::keyClicks(window->view(), "typed");
    ASSERT_TRUE(session.document->has(DocFlags::Modified));
    clearToneLog();
    run(Command::Save);
    EXPECT_EQ(toneLog(), (std::vector<Tone>{{60, 100}})) << "Save is refused";
    {
        // An empty choice cancels the Save as that Yes leads to under NoSave.
        chosen = "";
        ModalAnswerer answerer({Answer::Yes});
        run(Command::Exit);
        EXPECT_EQ(answerer.asked, std::vector<std::string>{EXIT_Q});
    }
    EXPECT_TRUE(window->isVisible()) << "Save as was cancelled: the changes stay";
    // Read access is given back to show that the file still holds its bytes.
    chmod(path("locked.txt").c_str(), 0600);
    EXPECT_EQ(qvtest::readFileBytes(path("locked.txt")), "secret\r\n");
}

TEST_F(FileCommandsTest, OpenLeavesNoInputAreaUntilAClickIntoTheText) {
    chosen = "other.txt";
    session.document->flags &= uint8_t(~DocFlags::Modified);
    {
        ModalAnswerer answerer({Answer::Ok});
        run(Command::Open);
    }
    EditorView* view = window->view();
    ASSERT_EQ(qvtest::lineTexts(*session.document), (std::vector<std::string>{"alpha", "beta"}));
    // Open leaves no input area, so typing, Delete and Escape below change nothing and the focus
    // stays None.
    EXPECT_EQ(session.focus, FocusArea::None);
    EXPECT_TRUE(view->textCursorArea().isEmpty()) << "no cursor is shown";

    QTest::keyClicks(view, "Z");
    QTest::keyClick(view, Qt::Key_Delete);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(session.focus, FocusArea::None);
    EXPECT_EQ(qvtest::lineTexts(*session.document), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_FALSE(session.document->has(DocFlags::Modified)) << "typing has no effect";

    const PixelRect& text = view->gridLayout().text;
    const int cell = view->gridLayout().cell.width;
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(text.x + cell / 2, text.y + view->gridLayout().cell.height / 2));
    EXPECT_EQ(session.focus, FocusArea::Text);
    EXPECT_EQ(session.view.cursorLine, 1) << "the cursor goes to the clicked cell";
    EXPECT_EQ(session.view.cursorColumn, 1);
    QTest::keyClicks(view, "Z");
    // Overtype replaces "a", giving "Zlpha".
    EXPECT_EQ(qvtest::lineTexts(*session.document), (std::vector<std::string>{"Zlpha", "beta"}));
}

TEST_F(FileCommandsTest, NewKeepsTheKeyboardInTheTextArea) {
    session.document->flags &= uint8_t(~DocFlags::Modified);
    {
        ModalAnswerer answerer({Answer::Ok});
        run(Command::New);
    }
    // Unlike Open, New leaves the focus in the text, so typing reaches the new empty line at once.
    EXPECT_EQ(session.focus, FocusArea::Text);
    QTest::keyClicks(window->view(), "Z");
    EXPECT_EQ(qvtest::lineTexts(*session.document), (std::vector<std::string>{"Z"}));
}

}  // namespace
}  // namespace qv
