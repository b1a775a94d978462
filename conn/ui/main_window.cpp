// The main window of qvconn: menus, accelerators, commands and the saved place.
#include "conn/ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>

#include "conn/connection_limits.h"
#include "conn/ui/info_dialogs.h"
#include "conn/ui/main_window_client.h"
#include "conn/ui/main_window_profile.h"
#include "pm/user_profile.h"
#include "conn/ui/options_dialog.h"
#include "conn/ui/window_executor.h"
#include "platform/tone.h"
#include "pm/controls.h"
#include "pm/focus_guard.h"
#include "pm/help_window.h"
#include "pm/window_messages.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

// Every menu and accelerator action stores its command id under this property, and commandOf reads
// it back.
constexpr char COMMAND_PROPERTY[] = "commandId";
constexpr int LOCATION_TONE_HZ = 1800;
constexpr int LOCATION_TONE_MS = 100;

int commandOf(const QAction* action) {
    const QVariant id = action->property(COMMAND_PROPERTY);
    // An action without the property, such as a separator, yields 0, which matches no command.
    return id.isValid() ? id.toInt() : 0;
}

}  // namespace

MainWindow::MainWindow(MainWindowContext context, const std::string& executorWindowName)
    : context_(std::move(context)) {
    setWindowIcon(programIcon());
    setWindowTitle(QString::fromLatin1(UNOPENED_TITLE));
    client_ = new MainWindowClient(this);
    setCentralWidget(client_);
    buildMenus();
    addAccelerators();
    addHelpKey(this, QString::fromLatin1(CONNECTION_HELP_PAGE));
    // The executor is created after the menus and the client area, because it is given this window
    // as its ConnectionWindow and may then add entries to dialogsMenu_ or use the client area.
    executor_ = new WindowExecutor(*this, context_.sink, context_.options, context_.activeEditSessions, this,
                                   executorWindowName);
    auto* inbox = new WindowMessageInbox(
        [this](WindowMessage& message) {
            // Only UM_END_PROGRAM is acted on, and its first parameter becomes the exit code. The
            // inbox is a child of the window, so it is destroyed along with it.
            if (message.number == UM_END_PROGRAM) endProgram(int(message.param1));
        },
        this);
    registerWindow(PROGRAM_WINDOW_NAME, inbox);
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::clientArea() { return client_; }

void MainWindow::buildMenus() {
    const auto addCommand = [this](QMenu* menu, const char* text, int id) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setProperty(COMMAND_PROPERTY, id);
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    };
    QMenu* connection = menuBar()->addMenu(QStringLiteral("&Connection"));
    addCommand(connection, "&Information", CMD_INFORMATION);
    connection->addSeparator();
    addCommand(connection, "&Close", CMD_CLOSE);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    addCommand(options, "&Preferences", CMD_PREFERENCES);
    addCommand(options, "&Save Location", CMD_SAVE_LOCATION);
    options->addSeparator();
    addCommand(options, "Product &Information", CMD_PRODUCT_INFORMATION);

    dialogsMenu_ = menuBar()->addMenu(QStringLiteral("&Dialogs"));
    addCommand(dialogsMenu_, "&Default", CMD_DIALOGS_DEFAULT);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(help, "Help &index", CMD_HELP_INDEX);
    addCommand(help, "&General help", CMD_GENERAL_HELP);
    addCommand(help, "&Using help", CMD_USING_HELP);
}

// The accelerator table. An entry field or edit box that handles one of these keys
// itself keeps it; otherwise the command acts on the last focused edit control.
void MainWindow::addAccelerators() {
    static const struct {
        QKeyCombination keys;
        int command;
    } ACCELERATORS[] = {
        {Qt::ALT | Qt::Key_Backspace, CMD_UNDO},  {Qt::SHIFT | Qt::Key_Delete, CMD_CUT},
        {Qt::CTRL | Qt::Key_Insert, CMD_COPY},    {Qt::SHIFT | Qt::Key_Insert, CMD_PASTE},
        {QKeyCombination(Qt::Key_Delete), CMD_CLEAR}, {Qt::KeypadModifier | Qt::Key_Enter, CMD_ENTER},
    };
    for (const auto& accelerator : ACCELERATORS) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(accelerator.keys));
        // The keys are shortcuts of this window and are not tied to any one control in it.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setProperty(COMMAND_PROPERTY, accelerator.command);
        const int id = accelerator.command;
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        addAction(action);
    }
}

void MainWindow::runCommand(int commandId) {
    switch (commandId) {
    case CMD_INFORMATION:
        showConnectionInformation(context_.kind, context_.name ? context_.name() : std::string(), this);
        break;
    case CMD_CLOSE:
    // Both close commands only post a close request, so the window is not torn down inside the
    // menu handler.
    case CMD_CLOSE_REQUEST: context_.poster.postToWindow(closeRequestPost()); break;
    case CMD_PREFERENCES: showOptions(); break;
    case CMD_SAVE_LOCATION: saveLocation(); break;
    case CMD_PRODUCT_INFORMATION: {
        ProductInformationDialog dialog(this);
        dialog.setWindowModality(Qt::WindowModal);  // the client's dialogs stay usable
        dialog.exec();
        break;
    }
    case CMD_HELP_INDEX: showHelp(QString::fromLatin1(HELP_INDEX_PAGE)); break;
    case CMD_GENERAL_HELP: showHelp(QString::fromLatin1(CONNECTION_HELP_PAGE)); break;
    case CMD_USING_HELP: showHelp(QString::fromLatin1(USING_HELP_PAGE)); break;
    case CMD_DIALOGS_DEFAULT:
    // The Default entry and keypad Enter are accepted here and do nothing.
    case CMD_ENTER: break;
    default:
        if (isEditCommand(commandId)) {
            executor_->runEditCommand(commandId);
        } else if (commandId >= FIRST_DIALOG_ID && commandId <= 0xFFFF) {
            sendText(context_.sink, MSG_EVENT, uint16_t(commandId), "DIALOGOPEN");
        }
        break;
    }
}

void MainWindow::showOptions() {
    OptionsDialog dialog(context_.options, this, client_);
    dialog.setWindowModality(Qt::WindowModal);  // the client's dialogs stay usable
    dialog.show();
    // The dialog is placed after show(), once it has its laid-out size; exec() then runs its loop.
    dialog.place();
    dialog.exec();
}

void MainWindow::saveLocation() {
    saveWindowPlace(QVCONN_PROFILE_APPLICATION, KEY_SIZE_LOCATION, *this);
    // A short tone of 1800 Hz for 100 ms confirms the save.
    tone(LOCATION_TONE_HZ, LOCATION_TONE_MS);
}

void MainWindow::showAtStartPlace() {
    // The default size is used when no place is saved or the saved one cannot be restored.
    if (!restoreWindowPlace(QVCONN_PROFILE_APPLICATION, KEY_SIZE_LOCATION, *this))
        resize(DEFAULT_WINDOW_WIDTH, DEFAULT_WINDOW_HEIGHT);
    // Shown without taking the keyboard from the program the user is typing in (the
    // focus guard of qvconn): the user clicks into the window.
    show();
    raiseWindow(this);
}

void MainWindow::addDialogEntry(uint16_t dialogId, const QString& text) {
    // The count includes every action, Default among them, so once the menu holds
    // MAX_DIALOG_MENU_ENTRIES actions, further entries are dropped silently.
    if (dialogsMenu_->actions().size() >= MAX_DIALOG_MENU_ENTRIES) return;
    QAction* action = dialogsMenu_->addAction(mnemonicText(bytesFromText(text)));
    action->setProperty(COMMAND_PROPERTY, int(dialogId));
    connect(action, &QAction::triggered, this, [this, dialogId] { runCommand(dialogId); });
}

void MainWindow::removeDialogEntry(uint16_t dialogId) {
    for (QAction* action : dialogsMenu_->actions()) {
        // Separators are skipped, and only the first entry with this command is removed.
        if (action->isSeparator() || commandOf(action) != dialogId) continue;
        dialogsMenu_->removeAction(action);
        // The action is deleted later, so one whose triggered signal is still being handled is not
        // freed while that handling runs.
        action->deleteLater();
        return;
    }
}

// Ending the connection ends the program with exit code 0.
void MainWindow::endConnection() { endProgram(0); }

void MainWindow::endProgram(int exitCode) {
    // The session callback is optional; the application's event loop is told to exit in either
    // case.
    if (context_.sessionEnded) context_.sessionEnded();
    QCoreApplication::exit(exitCode);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box never closes the window itself. It asks the executor to close the connection,
    // and the program then ends through endConnection.
    event->ignore();
    executor_->closeConnection();
}

}  // namespace qv
