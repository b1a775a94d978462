// The agent's main window: the menu bar and its commands (F10 saves the
// configuration), the notifications of the listeners and the service thread, the
// options dialogs, the saved window place and the status view as client area.
// Message boxes go through a sink, so tests can count them instead of answering a
// modal box. The Help items and F1 open the agent's pages in the help window
// (pm/help_window.h).
#pragma once
#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>

#include "agent/config_document.h"
#include "agent/notifications.h"
#include "pm/window_messages.h"

class QAction;
class QMenu;

namespace qv {

class AgentRuntime;
class ServiceThread;
class StatusView;

inline constexpr char MAIN_WINDOW_NAME[] = "QVAGENT";
inline constexpr int DEFAULT_WIDTH = 500;
inline constexpr int DEFAULT_HEIGHT = 400;
inline constexpr char PROFILE_APPLICATION[] = "Quorvane";
inline constexpr char PLACE_KEY[] = "QVAGENT_SizeLocation";
// The agent's help page and the help window's title.
inline constexpr char AGENT_HELP_PAGE[] = "qvagent.html";
inline constexpr char AGENT_HELP_TITLE[] = "QVAGENT Help";

// Menu commands.
namespace agent_command {
inline constexpr int saveConfiguration = 1300;
inline constexpr int exit = 1500;
inline constexpr int configureNpipe = 3510;
inline constexpr int configureAppc = 3520;
inline constexpr int configureTcpip = 3530;
inline constexpr int enableAllConfigured = 4210;
inline constexpr int enableNpipe = 4220;
inline constexpr int enableAppc = 4230;
inline constexpr int enableTcpip = 4240;
inline constexpr int disableAllRunning = 4310;
inline constexpr int disableNpipe = 4320;
inline constexpr int disableAppc = 4330;
inline constexpr int disableTcpip = 4340;
inline constexpr int saveLocation = 5100;
inline constexpr int helpIndex = 9400;
inline constexpr int generalHelp = 9200;
inline constexpr int usingHelp = 9100;
inline constexpr int productInformation = 9600;
}  // namespace agent_command

// Shows a box (text, title, MB_* style) and returns the MBID_* answer.
using MessageBoxSink = std::function<int(const QString& text, const QString& title, uint32_t style)>;

// Notifications from other threads, posted to the window registered as MAIN_WINDOW_NAME.
NotificationGatePtr makeWindowNotifications();


class MainWindow : public QMainWindow {
public:
    // Without a sink, boxes are shown as modal message boxes.
    MainWindow(AgentRuntime& runtime, ServiceThread& services, ConfigDocument& config, MessageBoxSink boxes = {});

    // Window creation: reads the configuration again, takes the saved place (500 x 400
    // without one), shows the window and asks for the start of the AutoStart services.
    void start();

    void runCommand(int command);
    QAction* commandAction(int command) const;
    StatusView* statusView() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QAction* addCommand(QMenu* menu, int command, const char* text);
    void onNotification(WindowMessage& message);
    void updateMenuState();
    void requestStart(uint32_t request);
    void saveConfiguration();
    void saveLocation();
    void restoreLocation();
    void configureNpipe();
    void configureTcpip();
    void configureAppc();
    void openHelp(const char* page);
    int showBox(const char* text, const char* title, uint32_t style, bool alarm = false);

    AgentRuntime& runtime_;
    ServiceThread& services_;
    ConfigDocument& config_;
    MessageBoxSink boxes_;
    StatusView* view_ = nullptr;
    std::map<int, QAction*> actions_;
};

}  // namespace qv
