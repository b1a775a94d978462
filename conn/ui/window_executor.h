// The window-thread side of the executor: carries out the window messages that the
// receiving thread posts (titles, dialogs, the Dialogs menu, message boxes, control
// operations, the busy pointer, the close request) and closes the connection.
// The qvconn main window owns it; GUI thread only, except the poster.
#pragma once
#include <QObject>

#include <atomic>
#include <string>

#include "conn/dialog_options.h"
#include "conn/message_sink.h"
#include "conn/ui/connection_window.h"
#include "conn/ui/dialog_procedure.h"
#include "conn/window_messages.h"
#include "pm/window_messages.h"

namespace qv {

// The name under which the main window receives the executor's messages.
inline constexpr char CONNECTION_WINDOW_NAME[] = "QVCONN.MainWindow";

// Posts from any thread to the window registered under a name, retrying every 50 ms
// while it does not exist yet. At most MAX_POSTED_MESSAGES messages and
// MAX_POSTED_BYTES of buffers wait for the window thread; a poster waits for room. Once
// stop() was called (the window thread has ended) posts are dropped and no one waits.
class WindowMessagePoster : public WindowPoster {
public:
    explicit WindowMessagePoster(std::string windowName = CONNECTION_WINDOW_NAME);
    void postToWindow(WindowMessage message) override;
    void stop();
    size_t pendingMessages() { return limit_.pendingMessages(); }

private:
    std::string windowName_;
    PostedMessageLimit limit_;
};

class WindowExecutor : public QObject {
public:
    // Registers itself under `windowName` to receive what a WindowMessagePoster posts.
    WindowExecutor(ConnectionWindow& window, MessageSink& sink, const DialogOptions& options,
                   const std::atomic<int>& activeEditSessions, QObject* parent,
                   const std::string& windowName = CONNECTION_WINDOW_NAME);

    // Carries out one posted message (dialogs run their modal loop in here).
    void execute(WindowMessage& message);

    // The close procedure: asks first while editor sessions run (any answer but Yes keeps
    // the connection), then sends MSG_CLOSE, waits 50 ms and ends the connection.
    // True when the connection was closed.
    bool closeConnection();

    // The edit commands 102 to 106 of the main window's menu and accelerators.
    void runEditCommand(int commandId);
    // The main window's own entry fields report here when they gain the focus.
    void setFocusedEditControl(QWidget* control);
    QWidget* focusedEditControl() const;

private:
    void setTitle(WindowMessage& message);
    void showDialog(WindowMessage& message);
    void showMessageBox(WindowMessage& message);
    void controlOperation(WindowMessage& message);
    void sendEvent(uint16_t id, const std::string& text);

    ConnectionWindow& window_;
    MessageSink& sink_;
    const DialogOptions& options_;
    const std::atomic<int>& activeEditSessions_;
    DialogContext context_;
    int modalDepth_ = 0;  // dialogs and message boxes running, one inside the other
    bool closed_ = false;
};

// The title the main window shows for a connection title: "QVCONN: " and at most the
// first 50 characters of the text.
QString connectionTitle(const QString& text);

}  // namespace qv
