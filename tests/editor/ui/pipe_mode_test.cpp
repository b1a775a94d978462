// Pipe mode against a stand-in for the connection program: the records arrive through
// the pipe, a typed change is saved with F2 back through the reopened pipe, and the
// save window shows "Saving..." until the outcome of that very save arrives on the
// "\SEM32\" socket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <future>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "platform/save_outcome.h"
#include "editor/ui/editor_messages.h"
#include "editor/ui/editor_view.h"
#include "editor/ui/editor_window.h"
#include "editor/ui/progress_windows.h"
#include "platform/named_pipe.h"
#include "qt_application.h"
#include "ui_test_support.h"
#include "test_files.h"

namespace qv {
namespace {

const std::string PIPE = "\\PIPE\\P0000007\\WINEDIT\\F1.500";
constexpr int WAIT_MS = 5000;

// The connection program's half: sends the records, then takes each save on the
// connection the editor opened before it, and after each save runs `afterSave` with the
// save's number (counted from 1, as the relay counts them).
std::string standIn(PipeServer& server, const std::string& records, int saves,
                    const std::function<void(uint32_t)>& afterSave) {
    UniqueFd loading = server.waitForClient(nullptr, WAIT_MS);
    if (!loading) return "<no load connection>";
    if (write(loading.get(), records.data(), records.size()) != ssize_t(records.size())) return "<load write failed>";
    loading.reset();
    std::string lastSave;
    for (uint32_t number = 1; number <= uint32_t(saves); ++number) {
        UniqueFd saving = server.waitForClient(nullptr, WAIT_MS);
        if (!saving) return "<no save connection>";
        lastSave = qvtest::readUntilClosed(saving.get(), WAIT_MS);
        afterSave(number);
    }
    UniqueFd idle = server.waitForClient(nullptr, WAIT_MS);  // reopened for the next save
    return lastSave;
}

// A pipe-mode editor window on PIPE with its outcome listener, loaded from the stand-in.
struct PipeEditor {
    PipeEditor() {
        session.document->fileName = PIPE;
        session.document->format = RecordFormat{4, false, Delimiter::Header, false};
        auto outcomes = std::make_unique<SaveOutcomeListener>();
        served = outcomes->open(PIPE).ok();
        outcomes->start([](uint32_t message, uint32_t saveNumber) {
            postWindowMessage(MAIN_WINDOW_NAME, WindowMessage{message, saveNumber, 0, {}, {}});
        });
        ProgressWindow::setClosingDelay(100);
        runLoadWindow(session, {}, nullptr);
        window = std::make_unique<EditorWindow>(session);
        window->keepSaveOutcomes(std::move(outcomes));
        window->show();
        QApplication::setActiveWindow(window.get());
        active = QTest::qWaitForWindowActive(window.get(), 2000);
    }

    // Presses F2 and collects the statuses the save window shows; `whileUp` runs on
    // the save window once it is up.
    QStringList save(const std::function<void(ProgressWindow*)>& whileUp = {}) {
        auto statuses = std::make_shared<QStringList>();
        qvtest::whenModalShown([statuses, whileUp](QWidget* modal) {
            auto* saving = qobject_cast<ProgressWindow*>(modal);
            if (saving == nullptr) return;
            *statuses << saving->status();
            QObject::connect(saving, &ProgressWindow::statusChanged,
                             [statuses](const QString& status) { *statuses << status; });
            if (whileUp) whileUp(saving);
        });
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get(), 2000)) return {"<the editor window is not active>"};
        QTest::keyClick(window->view(), Qt::Key_F2);
        qvtest::waitUntil([&] { return !statuses->isEmpty(); }, WAIT_MS);
        qvtest::waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 10000);
        return *statuses;
    }

    EditorSession session;
    std::unique_ptr<EditorWindow> window;
    bool served = false;
    bool active = false;
};

const std::string RECORDS = std::string("\0\0\0\3abc\0\0\0\0\0\0\0\4defg", 19);

TEST(PipeMode, LoadEditSaveAndTheOutcomeShown) {
    ASSERT_NE(qvtest::application(), nullptr);
    PipeServer server;
    ASSERT_TRUE(server.create(PIPE).ok());
    auto connection = std::async(std::launch::async, [&] {
        return standIn(server, RECORDS, 1, [](uint32_t number) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the client stores the records
            sendSaveOutcome(PIPE, SAVE_DONE, number);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            sendSaveOutcome(PIPE, SAVE_CLOSE, number);
        });
    });

    PipeEditor editor;
    ASSERT_TRUE(editor.served);
    ASSERT_TRUE(editor.active);
    EXPECT_EQ(qvtest::lineTexts(*editor.session.document), (std::vector<std::string>{"abc", "", "defg"}));
    EXPECT_EQ(editor.window->windowTitle(), QString::fromStdString("QVEDIT - " + PIPE));
    QTest::keyClicks(editor.window->view(), "X");
    ASSERT_TRUE(editor.session.document->has(DocFlags::Modified));

    EXPECT_EQ(editor.save(), (QStringList{"Saving...", "Saved!"})) << "SAVE_CLOSE closes the save window";
    EXPECT_FALSE(editor.session.document->has(DocFlags::Modified));
    EXPECT_EQ(connection.get(), std::string("\0\0\0\3Xbc\0\0\0\0\0\0\0\4defg", 19));
}

// The first save's answer never comes while its window is up; the user closes the
// window and saves again. The first answer, arriving during the second save, must not
// count for it: the second save shows its own outcome.
TEST(PipeMode, ALateOutcomeIsNotCreditedToTheNextSave) {
    ASSERT_NE(qvtest::application(), nullptr);
    PipeServer server;
    ASSERT_TRUE(server.create(PIPE).ok());
    auto connection = std::async(std::launch::async, [&] {
        return standIn(server, RECORDS, 2, [](uint32_t number) {
            if (number == 1) return;  // save 1 is answered late, below
            sendSaveOutcome(PIPE, SAVE_DONE, 1);
            sendSaveOutcome(PIPE, SAVE_CLOSE, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sendSaveOutcome(PIPE, SAVE_FAILED, 2);
        });
    });

    PipeEditor editor;
    ASSERT_TRUE(editor.active);
    QTest::keyClicks(editor.window->view(), "X");
    const QStringList first = editor.save([](ProgressWindow* saving) {
        // The OK button opens once the records are sent; the user gives up waiting.
        auto* ok = saving->okButton();
        qvtest::waitUntil([ok] { return ok->isEnabled(); }, WAIT_MS);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(first, QStringList{"Saving..."});
    EXPECT_TRUE(editor.session.document->has(DocFlags::Modified)) << "no answer: the change is not known to be saved";

    QStringList second = editor.save([](ProgressWindow* saving) {
        auto* ok = saving->okButton();
        qvtest::waitUntil([saving] { return saving->status() == "Error Saving!"; }, WAIT_MS);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(second, (QStringList{"Saving...", "Error Saving!"})) << "save 1's SAVE_DONE and SAVE_CLOSE were ignored";
    EXPECT_TRUE(editor.session.document->has(DocFlags::Modified));
    EXPECT_EQ(connection.get(), std::string("\0\0\0\3Xbc\0\0\0\0\0\0\0\4defg", 19));
}

}  // namespace
}  // namespace qv
