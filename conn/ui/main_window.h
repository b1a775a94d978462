// qvconn's main window: its title names the client's connection, its client area shows
// the background picture and holds constrained dialogs, and its menus and accelerators
// give the connection's commands (information, close, options, saved place, product
// information, the dialogs the client offers, and help: the Help menu and F1 open
// qvconn's pages in the help window). It carries out the executor's window messages
// through the window executor it owns. GUI thread only.
#pragma once
#include <QMainWindow>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "conn/dialog_options.h"
#include "conn/message_sink.h"
#include "conn/ui/connection_window.h"
#include "conn/window_messages.h"

class QMenu;

namespace qv {

class MainWindowClient;
class WindowExecutor;

// Commands of the main window's menus and accelerators.
inline constexpr int CMD_INFORMATION = 151;
inline constexpr int CMD_CLOSE = 152;
inline constexpr int CMD_CLOSE_REQUEST = 153;
inline constexpr int CMD_PREFERENCES = 155;
inline constexpr int CMD_SAVE_LOCATION = 156;
inline constexpr int CMD_PRODUCT_INFORMATION = 160;
inline constexpr int CMD_DIALOGS_DEFAULT = 200;
inline constexpr int CMD_ENTER = 107;  // the numeric pad's Enter: no action
inline constexpr int CMD_HELP_INDEX = 161;
inline constexpr int CMD_GENERAL_HELP = 162;
inline constexpr int CMD_USING_HELP = 163;
// Dialogs menu entries above this id report "DIALOGOPEN" when chosen.
inline constexpr int FIRST_DIALOG_ID = 1001;

inline constexpr char UNOPENED_TITLE[] = "QVCONN: Unopened Connection";
// qvconn's help page and the help window's title.
inline constexpr char CONNECTION_HELP_PAGE[] = "qvconn.html";
inline constexpr char CONNECTION_HELP_TITLE[] = "QVCONN Help";

// The name under which the main window takes the program's own posted requests, and
// the request to end the program with an exit code (param1) without closing the
// connection (its transport failed before a client came).
inline constexpr char PROGRAM_WINDOW_NAME[] = "QVCONN.Program";
inline constexpr uint32_t UM_END_PROGRAM = 0x1141;

// The window-close request as the executor's queue takes it: the Close command, the
// close watcher and the client's MSG_CLOSE all end the connection through it.
inline WindowMessage closeRequestPost() {
    WindowMessage post;
    post.number = UM_CLOSE_REQUEST;
    return post;
}

// What the main window works with; every reference outlives the window.
struct MainWindowContext {
    MessageSink& sink;
    DialogOptions& options;
    const std::atomic<int>& activeEditSessions;
    WindowPoster& poster;           // the close request goes through the executor's queue
    uint16_t kind = 0;                  // the connection's kind and name, for its information
    std::function<std::string()> name;  // asked when shown: APPC learns it from the client
    std::function<void()> sessionEnded;  // lowers the session count (once)
};

class MainWindow : public QMainWindow, public ConnectionWindow {
public:
    // `executorWindowName` is the name the executor's messages are posted to.
    explicit MainWindow(MainWindowContext context, const std::string& executorWindowName);
    ~MainWindow() override;

    // Shows the window at its saved place and size, or 500 x 200 at the default place,
    // and activates it.
    void showAtStartPlace();

    // Carries out a menu or accelerator command.
    void runCommand(int commandId);

    QMenu* dialogsMenu() const { return dialogsMenu_; }
    MainWindowClient* client() const { return client_; }
    WindowExecutor* windowExecutor() const { return executor_; }

    // ConnectionWindow
    QWidget* frameWindow() override { return this; }
    QWidget* clientArea() override;
    void addDialogEntry(uint16_t dialogId, const QString& text) override;
    void removeDialogEntry(uint16_t dialogId) override;
    void endConnection() override;

protected:
    // The frame's own close button closes the connection as the Close command does.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void addAccelerators();
    void showOptions();
    void saveLocation();
    void endProgram(int exitCode);

    MainWindowContext context_;
    MainWindowClient* client_;
    QMenu* dialogsMenu_ = nullptr;
    WindowExecutor* executor_;
};

}  // namespace qv
