// The agent's main window: menus, commands, notifications, dialogs and its place.
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QTimer>

#include "agent/agent_messages.h"
#include "agent/agent_runtime.h"
#include "agent/config_options.h"
#include "agent/menu_state.h"
#include "agent/service_thread.h"
#include "agent/ui/options_dialogs.h"
#include "agent/ui/product_dialog.h"
#include "agent/ui/status_view.h"
#include "platform/tone.h"
#include "pm/help_window.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "pm/user_profile.h"

namespace qv {

namespace {

// PM menu text: "~" marks the mnemonic.
QString menuText(const char* text) { return QString::fromLatin1(text).replace(QLatin1Char('~'), QLatin1Char('&')); }

}  // namespace

// The gate is shared, so threads other than the window's can hold it; main closes it before
// stopping the service thread. Each notification becomes a WindowMessage whose number is the
// message code and whose buffer1 holds the text's bytes with no terminator. It is posted to the
// window registered as MAIN_WINDOW_NAME, where onNotification rebuilds the string from that byte
// range.
NotificationGatePtr makeWindowNotifications() {
    return std::make_shared<NotificationGate>([](uint32_t message, const std::string& text) {
        WindowMessage posted;
        posted.number = message;
        posted.buffer1.assign(text.begin(), text.end());
        postWindowMessage(MAIN_WINDOW_NAME, std::move(posted));
    });
}

MainWindow::MainWindow(AgentRuntime& runtime, ServiceThread& services, ConfigDocument& config, MessageBoxSink boxes)
    : runtime_(runtime), services_(services), config_(config), boxes_(std::move(boxes)) {
    // An empty sink is replaced by modal boxes parented to this window; tests pass their own sink,
    // so no box waits for an answer.
    if (!boxes_) {
        boxes_ = [this](const QString& text, const QString& title, uint32_t style) {
            return showMessageBox(text, title, style, this);
        };
    }
    setWindowTitle(QString::fromLatin1(AGENT_TITLE) + QStringLiteral("  "));
    // The status view gets callbacks, not values, so each repaint reads the current running state,
    // the session counts (named pipe, TCP/IP, APPC in that order) and the TCP/IP admission text.
    view_ = new StatusView([this] { return services_.running(); },
                           [this]() -> std::array<uint16_t, 3> {
                               return {runtime_.sessionCount(Service::NamedPipe), runtime_.sessionCount(Service::TcpIp),
                                       runtime_.sessionCount(Service::Appc)};
                           },
                           this, [this] { return describeTcpipAdmission(services_.tcpipAdmission()); });
    setCentralWidget(view_);
    buildMenus();
    addHelpKey(this, QString::fromLatin1(AGENT_HELP_PAGE));
    // Registering the inbox under MAIN_WINDOW_NAME connects it to the name makeWindowNotifications
    // posts to, so messages from the listeners and the service thread reach onNotification.
    auto* inbox = new WindowMessageInbox([this](WindowMessage& message) { onNotification(message); }, this);
    registerWindow(MAIN_WINDOW_NAME, inbox);
    // This must follow buildMenus, because updateMenuState looks up every command with
    // actions_.at(), which throws for a command not yet added.
    updateMenuState();
}

// The command id is kept both in the action's data and in actions_. A second action with the same
// id replaces the map entry, so updateMenuState no longer enables or disables the first action,
// although it still runs the command.
QAction* MainWindow::addCommand(QMenu* menu, int command, const char* text) {
    QAction* action = menu->addAction(menuText(text));
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    actions_[command] = action;
    return action;
}

void MainWindow::buildMenus() {
    namespace c = agent_command;
    QMenu* file = menuBar()->addMenu(menuText("~File"));
    QAction* save = addCommand(file, c::saveConfiguration, "~Save Configuration");
    save->setShortcut(QKeySequence(Qt::Key_F10));
    // With a window-wide context, F10 saves whenever the main window is active, not only while the
    // File menu is open.
    save->setShortcutContext(Qt::WindowShortcut);
    file->addSeparator();
    addCommand(file, c::exit, "E~xit");

    QMenu* configure = menuBar()->addMenu(menuText("~Configure"));
    // Qt shows the text after the tab in the menu's shortcut column, so "Services" appears
    // right-aligned beside APPC, NPipe and TCPIP.
    addCommand(configure, c::configureAppc, "~APPC\tServices");
    addCommand(configure, c::configureNpipe, "~NPipe\tServices");
    addCommand(configure, c::configureTcpip, "~TCPIP\tServices");

    QMenu* connections = menuBar()->addMenu(menuText("~Connections"));
    QMenu* disable = connections->addMenu(menuText("~Disable"));
    addCommand(disable, c::disableAllRunning, "All ~Running");
    disable->addSeparator();
    addCommand(disable, c::disableAppc, "~APPC  Services");
    addCommand(disable, c::disableNpipe, "~NPipe Services");
    addCommand(disable, c::disableTcpip, "~TCPIP Services");
    QMenu* enable = connections->addMenu(menuText("~Enable"));
    addCommand(enable, c::enableAllConfigured, "All ~Configured");
    enable->addSeparator();
    addCommand(enable, c::enableAppc, "~APPC  Services");
    addCommand(enable, c::enableNpipe, "~NPipe Services");
    addCommand(enable, c::enableTcpip, "~TCPIP Services");

    QMenu* options = menuBar()->addMenu(menuText("~Options"));
    addCommand(options, c::saveLocation, "~Save Location");

    QMenu* help = menuBar()->addMenu(menuText("~Help"));
    addCommand(help, c::helpIndex, "Help ~index");
    addCommand(help, c::generalHelp, "~General help");
    addCommand(help, c::usingHelp, "~Using help");
    help->addSeparator();
    addCommand(help, c::productInformation, "~Product information");

    // Each listed menu refreshes its items just before it opens. Options is not listed, and its
    // one item is never enabled or disabled by updateMenuState.
    for (QMenu* menu : {file, configure, connections, disable, enable, help})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateMenuState);
}

QAction* MainWindow::commandAction(int command) const {
    const auto found = actions_.find(command);
    return found != actions_.end() ? found->second : nullptr;
}

void MainWindow::start() {
    reloadConfig(config_);
    restoreLocation();
    show();
    activateWindow();
    // A service is asked to start only when its AutoStart value is exactly 1 and it is not already
    // running. For example, tcpipAutoStart 1 with TCP/IP already running posts no request.
    if (config_.record.npipeAutoStart == 1 && !services_.running().npipe) requestStart(SVC_START_NPIPE);
    if (config_.record.tcpipAutoStart == 1 && !services_.running().tcpip) requestStart(SVC_START_TCPIP);
    if (config_.record.appcAutoStart == 1 && !services_.running().appc) requestStart(SVC_START_APPC);
}

// A start request carries the current configuration record and the allow list; stop requests carry
// only the record.
void MainWindow::requestStart(uint32_t request) { services_.post(request, config_.record, config_.allowList); }

void MainWindow::runCommand(int command) {
    namespace c = agent_command;
    // Availability is read once before the switch. Every command, including an unknown one, ends
    // with updateMenuState.
    const Availability available = services_.availability();
    switch (command) {
    case c::saveConfiguration: saveConfiguration(); break;
    // A zero-time single shot closes the window after the menu's triggered handler returns, and
    // the close still goes through closeEvent's question about saving.
    case c::exit: QTimer::singleShot(0, this, &QWidget::close); break;
    case c::configureNpipe: configureNpipe(); break;
    case c::configureAppc:
        if (available.appc) configureAppc();
        else showBox(MSG_APPC_NOT_INSTALLED_TEXT, "", MB_OK | MB_MOVEABLE);
        break;
    case c::configureTcpip:
        if (available.tcpip) configureTcpip();
        else showBox(MSG_TCPIP_NOT_INSTALLED_TEXT, "", MB_OK | MB_MOVEABLE);
        break;
    // Named pipes are always asked to start; TCP/IP and APPC only when available. Disable All
    // Running uses the same rule for stops.
    case c::enableAllConfigured:
        requestStart(SVC_START_NPIPE);
        if (available.tcpip) requestStart(SVC_START_TCPIP);
        if (available.appc) requestStart(SVC_START_APPC);
        break;
    case c::enableNpipe: requestStart(SVC_START_NPIPE); break;
    case c::enableAppc: requestStart(SVC_START_APPC); break;
    case c::enableTcpip: requestStart(SVC_START_TCPIP); break;
    case c::disableAllRunning:
        services_.post(SVC_STOP_NPIPE, config_.record);
        if (available.tcpip) services_.post(SVC_STOP_TCPIP, config_.record);
        if (available.appc) services_.post(SVC_STOP_APPC, config_.record);
        break;
    case c::disableNpipe: services_.post(SVC_STOP_NPIPE, config_.record); break;
    case c::disableAppc: services_.post(SVC_STOP_APPC, config_.record); break;
    case c::disableTcpip: services_.post(SVC_STOP_TCPIP, config_.record); break;
    case c::saveLocation: saveLocation(); break;
    case c::helpIndex: openHelp(HELP_INDEX_PAGE); break;
    case c::generalHelp: openHelp(AGENT_HELP_PAGE); break;
    case c::usingHelp: openHelp(USING_HELP_PAGE); break;
    case c::productInformation: runProductDialog(this); break;
    default: break;
    }
    updateMenuState();
}

void MainWindow::onNotification(WindowMessage& message) {
    const std::string text(message.buffer1.begin(), message.buffer1.end());
    switch (message.number) {
    // AGM_SHOW_ERROR and AGM_APPC_NODE_FAILED show the text carried in buffer1; the two MISSING
    // messages show fixed texts.
    case AGM_SHOW_ERROR: showBox(text.c_str(), ERROR_BOX_TITLE, MB_OK | MB_MOVEABLE); break;
    case AGM_STATUS_CHANGED: updateMenuState(); break;
    case AGM_TCPIP_MISSING: showBox(TCPIP_MISSING_TEXT, SERVICE_FAILURE_TITLE, MB_OK | MB_MOVEABLE); break;
    case AGM_APPC_MISSING: showBox(APPC_MISSING_TEXT, SERVICE_FAILURE_TITLE, MB_OK | MB_MOVEABLE); break;
    case AGM_APPC_NODE_FAILED: showBox(text.c_str(), SERVICE_FAILURE_TITLE, MB_OK | MB_MOVEABLE); break;
    default: break;  // AGM_SERVICE_READY has no effect
    }
}

void MainWindow::updateMenuState() {
    namespace c = agent_command;
    const MenuState state = computeMenuState(services_.running(), services_.availability());
    // Each pair is a command and whether its item is enabled. Save Configuration follows
    // config_.dirty, and the three help items follow helpAvailable().
    const std::pair<int, bool> items[] = {
        {c::configureNpipe, state.configureNpipe},   {c::enableNpipe, state.enableNpipe},
        {c::disableNpipe, state.disableNpipe},       {c::configureTcpip, state.configureTcpip},
        {c::enableTcpip, state.enableTcpip},         {c::disableTcpip, state.disableTcpip},
        {c::configureAppc, state.configureAppc},     {c::enableAppc, state.enableAppc},
        {c::disableAppc, state.disableAppc},         {c::disableAllRunning, state.disableAllRunning},
        {c::enableAllConfigured, state.enableAllConfigured}, {c::saveConfiguration, config_.dirty},
        {c::helpIndex, helpAvailable()},             {c::generalHelp, helpAvailable()},
        {c::usingHelp, helpAvailable()},
    };
    for (const auto& [command, enabled] : items) actions_.at(command)->setEnabled(enabled);
    // update() schedules a repaint, and the repaint reads the status view's callbacks again.
    view_->update();
}

void MainWindow::saveConfiguration() {
    // The running state is passed with the document to the save. Refreshing afterwards sets the
    // Save item from config_.dirty as the save left it.
    saveConfigDocument(config_, services_.running());
    updateMenuState();
}

void MainWindow::configureNpipe() {
    const std::optional<NpipeOptions> entered = runNpipeOptionsDialog(npipeOptionsOf(config_.record), this);
    // A cancelled dialog returns nothing. An accepted one marks the document dirty only when
    // storeNpipeOptions reports that the record changed.
    if (entered && storeNpipeOptions(config_.record, *entered)) config_.dirty = true;
}

void MainWindow::configureTcpip() {
    TcpipOptions initial = tcpipOptionsOf(config_.record);
    // The allow list lives outside the record, so it is given to the dialog separately, compared
    // separately, and either change marks the document dirty.
    initial.allowList = config_.allowList;
    const std::optional<TcpipOptions> entered = runTcpipOptionsDialog(initial, this);
    if (!entered) return;
    if (storeTcpipOptions(config_.record, *entered)) config_.dirty = true;
    if (entered->allowList != config_.allowList) {
        config_.allowList = entered->allowList;
        config_.dirty = true;
    }
}

void MainWindow::configureAppc() {
    const std::optional<AppcOptions> entered = runAppcOptionsDialog(appcOptionsOf(config_.record), this);
    if (entered && storeAppcOptions(config_.record, *entered)) config_.dirty = true;
}

void MainWindow::openHelp(const char* page) {
    // When the help window cannot open the page, a box says so instead.
    if (!showHelp(QString::fromLatin1(page))) showBox(MSG_HELP_FAILED_TEXT, "", MB_OK | MB_MOVEABLE);
}

void MainWindow::saveLocation() {
    saveWindowPlace(PROFILE_APPLICATION, PLACE_KEY, *this);
    // The tone is the only confirmation that the place was saved.
    tone(LOCATION_TONE_HZ, TONE_MS);
}

void MainWindow::restoreLocation() {
    // Without a saved place, the window uses DEFAULT_WIDTH by DEFAULT_HEIGHT, 500 by 400.
    if (!restoreWindowPlace(PROFILE_APPLICATION, PLACE_KEY, *this)) resize(DEFAULT_WIDTH, DEFAULT_HEIGHT);
}

int MainWindow::showBox(const char* text, const char* title, uint32_t style, bool alarm) {
    // With alarm set, the beep sounds before the box appears. The title is read as Latin-1 and the
    // text as UTF-8.
    if (alarm) QApplication::beep();
    // Texts from outside (a node's reason) may name paths in UTF-8.
    return boxes_(QString::fromUtf8(text), QString::fromLatin1(title), style);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The question is asked, with a beep, only when there are unsaved changes, and only Yes saves.
    // The box offers no way to cancel, so the close is always accepted.
    if (config_.dirty && showBox(MSG_SAVE_CONFIG_TEXT, "", MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE, true) == MBID_YES)
        saveConfiguration();
    // The flag is cleared whatever the answer, so a later close event does not ask again.
    config_.dirty = false;
    event->accept();
}

}  // namespace qv
