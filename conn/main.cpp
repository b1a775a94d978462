// qvconn: serves one client connection that the agent hands over. `qvconn <block
// offset>` attaches to the connection block at that offset of the shared heap, shows
// the main window, runs until the connection closes (also on SIGTERM, SIGINT or SIGHUP,
// as by its Close command), and ends with the exit codes of conn/attach.h.
#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "conn/attach.h"
#include "conn/editor_command_line.h"
#include "conn/editor_relay.h"
#include "conn/executor.h"
#include "conn/receive.h"
#include "conn/ui/info_dialogs.h"
#include "conn/ui/main_window.h"
#include "conn/ui/main_window_profile.h"
#include "conn/ui/window_executor.h"
#include "platform/tone.h"
#include "pm/desktop_beep.h"
#include "pm/end_signals.h"
#include "pm/focus_guard.h"
#include "pm/help_window.h"
#include "pm/window_messages.h"

namespace {

constexpr int START_FAILED_TONE_HZ = 60;
constexpr int START_FAILED_TONE_MS = 100;

void reportFailure(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// While the window system starts, Qt's messages are held back: a fatal one (no display,
// no platform plugin) ends qvconn with exit code 1 and one line on standard error,
// after giving back its session count and its block; otherwise they are written once it has started.
std::atomic<qv::AttachedConnection*> startingConnection{nullptr};
std::mutex heldMessagesLock;
std::vector<std::string> heldMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const std::string text = message.toStdString();
    if (type != QtFatalMsg) {
        std::lock_guard<std::mutex> hold(heldMessagesLock);
        heldMessages.push_back(text);
        return;
    }
    reportFailure("qvconn: the window system could not be started: " + text.substr(0, text.find('\n')));
    qv::tone(START_FAILED_TONE_HZ, START_FAILED_TONE_MS);
    if (qv::AttachedConnection* connection = startingConnection.load()) connection->abandon();
    std::_Exit(qv::EXIT_START_FAILED);
}

void writeHeldMessages() {
    std::lock_guard<std::mutex> hold(heldMessagesLock);
    for (const std::string& message : heldMessages) reportFailure(message);
    heldMessages.clear();
}

// The busy pointer around an editor transfer: posted once, never retried.
void postEditorBusy(bool busy) {
    qv::WindowMessage message;
    message.number = qv::UM_BUSY;
    message.param1 = busy ? 1 : 0;
    qv::postWindowMessage(qv::CONNECTION_WINDOW_NAME, std::move(message));
}

// Runs the main window until the connection ends; returns the exit code.
// End signals close the connection as its Close command does. The editor relay's
// threads end before the receiving thread, which may be waiting for an editor to start.
int runMainWindow(int& argc, char** argv, qv::AttachedConnection& connection, qv::EditorRelay& relay,
                  qv::WindowMessagePoster& poster, qv::MainWindowContext context,
                  const std::function<void()>& closeRequest) {
    startingConnection = &connection;
    const QtMessageHandler previousHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    startingConnection = nullptr;
    writeHeldMessages();
    QApplication::setQuitOnLastWindowClosed(false);
    if (!qv::callOnEndSignals(closeRequest)) reportFailure("qvconn: end signals will not close the connection");
    qv::installDesktopBeep();
    qv::guardKeyboardFocus();
    qv::setHelpTitle(QString::fromLatin1(qv::CONNECTION_HELP_TITLE));

    int exitCode = qv::EXIT_START_FAILED;
    {
        qv::MainWindow window(std::move(context), qv::CONNECTION_WINDOW_NAME);
        window.winId();
        if (window.windowHandle() == nullptr) {
            reportFailure("qvconn: the main window could not be created");
            qv::showStartupError(QStringLiteral("Could Not Create Main Window"));
            connection.endSession();
        } else {
            connection.postReady();
            window.showAtStartPlace();
            exitCode = QApplication::exec();
        }
        // The window thread takes no more posts: a receiving thread waiting for room
        // gives up, so it can end.
        poster.stop();
        relay.stop();
        connection.detach();
    }
    qv::removeDesktopBeep();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    qv::DialogOptions options;
    qv::loadDialogOptions(options);
    qv::loadTextEncoding();
    qv::WindowMessagePoster poster;
    qv::ConnectionSink sink;
    qv::Executor executor(poster, sink, options);
    // The connection is declared later, so it is detached before the relay goes; the
    // relay reads the connection's kind and name only once attached.
    const qv::AttachedConnection* attached = nullptr;
    qv::EditorRelaySettings relaySettings;
    relaySettings.processId = getpid();
    relaySettings.origin = [&attached] { return qv::connectionOrigin(attached->kind(), attached->name()); };
    relaySettings.program = qv::editorProgram();
    relaySettings.postBusy = postEditorBusy;
    qv::EditorRelay relay(sink, executor.activeEditSessions(), std::move(relaySettings));
    executor.setEditingRelay(&relay);

    qv::ConnectionHooks hooks;
    hooks.executeMessage = [&executor](qv::Message message) { executor.executeMessage(std::move(message)); };
    const auto closeRequest = [&poster] { poster.postToWindow(qv::closeRequestPost()); };
    hooks.closeRequested = closeRequest;
    hooks.transportFailed = [](int exitCode, const std::string& message) {
        reportFailure(message);
        qv::WindowMessage end;
        end.number = qv::UM_END_PROGRAM;
        end.param1 = uint32_t(exitCode);
        qv::postToWindow(qv::PROGRAM_WINDOW_NAME, std::move(end));
    };

    qv::AttachedConnection connection(sink, std::move(hooks));
    attached = &connection;
    const qv::AttachFailure failed = connection.attach(argc > 1 ? argv[1] : nullptr);
    if (failed.exitCode != 0) {
        reportFailure(failed.message);
        return failed.exitCode;
    }

    qv::MainWindowContext context{sink, options, executor.activeEditSessions(), poster, connection.kind(),
                                  [&connection] { return connection.name(); },
                                  [&connection] { connection.endSession(); }};
    return runMainWindow(argc, argv, connection, relay, poster, std::move(context), closeRequest);
}
