// Pipe mode against a stand-in for the connection program: the records arrive through
// the pipe, a typed change is saved with F2 back through the reopened pipe, and the
// save window shows "Saving..." until the outcome arrives on the "\SEM32\" socket.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <chrono>
#include <future>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "editor/save_outcome.h"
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

// The connection program's half: sends the records, takes the save on the connection
// the editor opened after the load, then reports SAVE_DONE and SAVE_CLOSE.
std::string standIn(PipeServer& server, const std::string& records) {
    UniqueFd loading = server.waitForClient(nullptr, WAIT_MS);
    if (!loading) return "<no load connection>";
    if (write(loading.get(), records.data(), records.size()) != ssize_t(records.size())) return "<load write failed>";
    loading.reset();
    UniqueFd saving = server.waitForClient(nullptr, WAIT_MS);
    if (!saving) return "<no save connection>";
    const std::string saved = qvtest::readUntilClosed(saving.get(), WAIT_MS);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the client stores the records
    if (!sendSaveOutcome(PIPE, SAVE_DONE).ok()) return "<no editor at the semaphore>";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sendSaveOutcome(PIPE, SAVE_CLOSE);
    UniqueFd idle = server.waitForClient(nullptr, WAIT_MS);  // reopened for the next save
    return saved;
}

TEST(PipeMode, LoadEditSaveAndTheOutcomeShown) {
    ASSERT_NE(qvtest::application(), nullptr);
    PipeServer server;
    ASSERT_TRUE(server.create(PIPE).ok());
    const std::string records = std::string("\0\0\0\3abc\0\0\0\0\0\0\0\4defg", 19);
    auto connection = std::async(std::launch::async, [&] { return standIn(server, records); });

    EditorSession session;
    session.document->fileName = PIPE;
    session.document->format = RecordFormat{4, false, Delimiter::Header, false};
    auto outcomes = std::make_unique<SaveOutcomeListener>();
    ASSERT_TRUE(outcomes->open(PIPE).ok());
    outcomes->start([](uint32_t message) {
        postWindowMessage(MAIN_WINDOW_NAME, WindowMessage{message, 0, 0, {}, {}});
    });

    ProgressWindow::setClosingDelay(100);
    runLoadWindow(session, {}, nullptr);
    ASSERT_TRUE(session.ready());
    EXPECT_EQ(qvtest::lineTexts(*session.document), (std::vector<std::string>{"abc", "", "defg"}));

    EditorWindow window(session);
    window.keepSaveOutcomes(std::move(outcomes));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
    EXPECT_EQ(window.windowTitle(), QString::fromStdString("QVEDIT - " + PIPE));
    QTest::keyClicks(window.view(), "X");
    ASSERT_TRUE(session.document->has(DocFlags::Modified));

    QStringList statuses;
    qvtest::whenModalShown([&](QWidget* modal) {
        auto* saving = qobject_cast<ProgressWindow*>(modal);
        if (saving == nullptr) return;
        statuses << saving->status();
        QObject::connect(saving, &ProgressWindow::statusChanged, [&](const QString& status) { statuses << status; });
    });
    QTest::keyClick(window.view(), Qt::Key_F2);
    EXPECT_TRUE(qvtest::waitUntil([&] { return statuses.contains("Saved!"); }, 10000));
    EXPECT_TRUE(qvtest::waitUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 5000))
        << "SAVE_CLOSE closes the save window";
    EXPECT_EQ(statuses, (QStringList{"Saving...", "Saved!"}));
    EXPECT_FALSE(session.document->has(DocFlags::Modified));
    const std::string saved = connection.get();
    EXPECT_EQ(saved, std::string("\0\0\0\3Xbc\0\0\0\0\0\0\0\4defg", 19));
}

}  // namespace
}  // namespace qv
