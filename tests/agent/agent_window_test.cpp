// The agent's main window in-process (offscreen): its menus and their states, the
// service commands and AutoStart, the boxes it shows (counted through the sink), the
// options and product dialogs, saving with F10 and on close, the saved place, and the
// turning of the information pages; the Help items and F1 open the agent's pages, and
// every menu item and key of the window is told in its page. The APPC library is loaded as qvagent loads it:
// the window tests see a workstation without APPC ($QUORVANE_APPC_LIBRARY names
// nothing) unless their fixture installs it, with a node of their own where they need one.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>

#include "agent/agent_messages.h"
#include "agent/agent_runtime.h"
#include "agent/appc_listener.h"
#include "agent/service_thread.h"
#include "agent/status_layout.h"
#include "agent/ui/main_window.h"
#include "agent/ui/options_dialogs.h"
#include "agent/ui/status_view.h"
#include "agent_test_support.h"
#include "help_pages.h"
#include "appc_client.h"
#include "platform/tone.h"
#include "pm/help_window.h"
#include "pm/message_box_style.h"
#include "shared/message_codes.h"
#include "pm/user_profile.h"
#include "pm/window_place.h"
#include "test_dirs.h"
#include "test_node.h"

namespace qv {
namespace {

namespace c = agent_command;
// Upper bound in milliseconds for every wait here: the service thread's idle wait, modal polling
// and the eventually loops.
constexpr int WAIT_MS = 10000;

// One box the window passed to the sink instead of showing it. Tests compare text and title
// through boxesWith and mask style for its buttons.
struct ShownBox {
    QString text;
    QString title;
    uint32_t style;
};

// Runs `act` on the next modal dialog once it is open (polled, bounded).
void onModal(std::function<void(QWidget*)> act) {
    // The timer has no parent and deletes itself through deleteLater. It must be armed before the
    // command that opens the dialog, because the dialog's modal loop blocks the test until act
    // closes it.
    auto* poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, act, started] {
        QWidget* modal = QApplication::activeModalWidget();
        // Polling goes on every 10 ms while no modal widget is up and WAIT_MS has not passed.
        // After the deadline it stops without calling act, so a dialog that never opens fails the
        // test's checks instead of hanging it.
        if (modal == nullptr && started->elapsed() < WAIT_MS) return;
        poll->stop();
        poll->deleteLater();
        if (modal != nullptr) act(modal);
    });
    poll->start(10);
}

void click(QWidget* dialog, const char* id) {
    // Controls are found by object name, which for these dialogs is the control's id as a string.
    auto* button = dialog->findChild<QPushButton*>(id);
    // An ASSERT in a void helper only leaves click; the test goes on but is marked failed.
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// Returns null when the dialog has no line edit of that name.
QLineEdit* entry(QWidget* dialog, const char* id) { return dialog->findChild<QLineEdit*>(id); }

class AgentWindow : public testing::Test {
protected:
    void SetUp() override {
        // Removing the quorvane folder under the config home first means no configuration saved by
        // an earlier test is loaded.
        std::filesystem::remove_all(std::string(std::getenv("XDG_CONFIG_HOME")) + "/quorvane");
        // The runtime must open before its heap and counters offset are handed to the service
        // thread.
        ASSERT_EQ(runtime.open(), 0);
        notifications = makeWindowNotifications();
        HandoffContext handoff;
        handoff.heap = &runtime.heap();
        handoff.countersOffset = runtime.countersOffset();
        handoff.connProgram = qvtest::binDir() + "/" + connProgram();
        handoff.notifications = notifications;
        // With the variable cleared the library beside the program is used. Otherwise it names a
        // path under the scratch root that holds no library, so loadAppcLibrary fails and APPC
        // reads as not installed.
        if (appcInstalled()) unsetenv("QUORVANE_APPC_LIBRARY");
        else setenv("QUORVANE_APPC_LIBRARY", (qvtest::scratchRoot() + "/none/libqvappc.so").c_str(), 1);
        nameAgentProgram();
        AppcSetup appc;
        // appc.entries stays unset when loading fails, so the ServiceThread then gets no APPC
        // entry points.
        if (loadAppcLibrary(appcLibrary)) appc.entries = &appcLibrary.entries();
        services = std::make_unique<ServiceThread>(std::move(handoff), Availability{}, appc);
        ASSERT_TRUE(services->start().ok());
        // The tone log is cleared last so that tests see only their own tones.
        clearToneLog();
    }
    virtual bool appcInstalled() const { return false; }
    virtual const char* connProgram() const { return "qvconn_standin"; }
    void TearDown() override {
        // The help window is closed and deferred deletes are run first. The window holds
        // references to runtime and *services, so it goes before the service thread is destroyed.
        if (HelpWindow* help = openHelpWindow()) help->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
        notifications->close();
        services.reset();
    }
    void openWindow() {
        // The sink records each box and returns `answer`, so a test chooses a box's reply by
        // setting answer before the box appears.
        window = std::make_unique<MainWindow>(runtime, *services, config, [this](const QString& text, const QString& title, uint32_t style) {
            boxes.push_back({text, title, style});
            return answer;
        });
        // start is followed by settle so that AutoStart requests, and any boxes they cause, are
        // finished before a test checks.
        window->start();
        settle();
    }
    // Lets the service thread finish its requests and the window take its notifications.
    void settle() {
        // Both waits are needed: idle means the service thread has answered, and the short wait
        // lets the event loop deliver the notifications it posted.
        ASSERT_TRUE(services->waitUntilIdle(WAIT_MS));
        QTest::qWait(50);
    }
    void command(int id) {
        // commandAction may return null for an unknown id, which the assert reports.
        QAction* action = window->commandAction(id);
        ASSERT_NE(action, nullptr);
        // Triggering is refused for a disabled item, so a test cannot run a greyed command by
        // mistake.
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        settle();
    }
    bool enabled(int id) const { return window->commandAction(id)->isEnabled(); }
    int boxesWith(const char* text, const char* title) const {
        int n = 0;
        // A box counts only when both its text and its title match exactly.
        for (const ShownBox& box : boxes) n += box.text == QString::fromLatin1(text) && box.title == QString::fromLatin1(title);
        return n;
    }

    AgentRuntime runtime;
    NotificationGatePtr notifications;
    appc::AppcModule appcLibrary;
    std::unique_ptr<ServiceThread> services;
    ConfigDocument config;
    std::unique_ptr<MainWindow> window;
    std::vector<ShownBox> boxes;
    // The reply every recorded box returns unless a test changes it.
    int answer = MBID_OK;
};

TEST_F(AgentWindow, OpensAt500By400WithItsTitleAndEveryServiceStopped) {
    openWindow();
    EXPECT_EQ(window->size(), QSize(500, 400));
    EXPECT_TRUE(window->windowTitle().startsWith(QString::fromLatin1(AGENT_TITLE)));
    // These are disabled at start: saving (nothing is dirty), every stop command (nothing runs),
    // and Enable APPC (no library here).
    for (const int id : {c::saveConfiguration, c::disableAllRunning, c::disableNpipe, c::disableTcpip, c::disableAppc,
                         c::enableAppc})
        EXPECT_FALSE(enabled(id)) << id;
    for (const int id : {c::enableAllConfigured, c::enableNpipe, c::enableTcpip, c::configureNpipe, c::configureTcpip,
                         c::configureAppc, c::saveLocation, c::helpIndex, c::generalHelp, c::usingHelp,
                         c::productInformation, c::exit})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_EQ(window->commandAction(c::saveConfiguration)->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AgentWindow, ServiceCommandsStartAndStopTheListenersAndTheMenusFollow) {
    openWindow();
    command(c::enableNpipe);
    EXPECT_TRUE(services->running().npipe);
    EXPECT_TRUE(enabled(c::disableNpipe));
    EXPECT_FALSE(enabled(c::enableNpipe));
    EXPECT_FALSE(enabled(c::configureNpipe));
    EXPECT_TRUE(enabled(c::disableAllRunning));

    // A free port lets the listener bind. It is set on config.record before the command reads it.
    config.record.tcpipPort = qvtest::freeTcpPort();
    command(c::enableAllConfigured);  // starts only what does not run yet
    EXPECT_EQ(services->running(), (RunningServices{true, true, false}));
    EXPECT_TRUE(enabled(c::enableAllConfigured));  // APPC is not installed here
    EXPECT_FALSE(enabled(c::configureTcpip));
    EXPECT_TRUE(boxes.empty());

    command(c::disableAllRunning);
    EXPECT_EQ(services->running(), RunningServices{});
    EXPECT_FALSE(enabled(c::disableAllRunning));
    EXPECT_TRUE(enabled(c::enableNpipe));
}

// The record is saved to config.path before openWindow so the window's start loads it. The named
// pipe starts, and APPC, missing here, yields exactly one failure box.
TEST_F(AgentWindow, AutoStartStartsTheNamedPipeAndAnAppcAutoStartShowsItsBoxOnce) {
    AgentConfig stored = defaultAgentConfig();
    stored.npipeAutoStart = 1;
    stored.appcAutoStart = 1;
    ASSERT_TRUE(saveConfig(config.path, stored).ok());
    openWindow();
    EXPECT_TRUE(services->running().npipe);
    EXPECT_EQ(boxesWith(APPC_MISSING_TEXT, SERVICE_FAILURE_TITLE), 1);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AgentWindow, WithoutTheLibraryEnableAppcStaysDisabledAndConfigureAppcAnswersThatAppcIsNotInstalled) {
    openWindow();
    EXPECT_FALSE(services->availability().appc);
    EXPECT_FALSE(enabled(c::enableAppc));
    EXPECT_FALSE(enabled(c::disableAppc));
    command(c::configureAppc);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(MSG_APPC_NOT_INSTALLED_TEXT));
    EXPECT_TRUE(boxes[0].title.isEmpty());
}

TEST_F(AgentWindow, APortInUseShowsTheBindMessageOnceAndTcpipStaysStopped) {
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back. The
    // listener is then pointed at a port this socket already holds.
    UniqueFd holder(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(bind(holder.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder.get(), 1), 0);
    socklen_t size = sizeof address;
    getsockname(holder.get(), reinterpret_cast<sockaddr*>(&address), &size);
    openWindow();
    config.record.tcpipPort = ntohs(address.sin_port);
    command(c::enableTcpip);
    // The box arrives only after the listener's bind fails on the service thread, so the test
    // polls until one shows.
    ASSERT_TRUE(qvtest::eventually([&] {
        QTest::qWait(10);
        return !boxes.empty();
    }, WAIT_MS));
    // The extra wait gives a second box time to appear, so the count of one means something.
    QTest::qWait(100);
    EXPECT_EQ(boxesWith(TCPIP_BIND_FAILED_TEXT, ERROR_BOX_TITLE), 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(services->running().tcpip);
    EXPECT_TRUE(enabled(c::enableTcpip));
    EXPECT_FALSE(enabled(c::disableTcpip));
}

TEST_F(AgentWindow, NamedPipeOptionsStoreWhatChangedAndF10SavesIt) {
    openWindow();
    onModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Configure NPipe Options");
        EXPECT_EQ(entry(dialog, "1104")->text(), "24");
        EXPECT_EQ(dialog->findChild<QLabel*>("1121")->text(), "Maximum Sessions:");
        entry(dialog, "1104")->setText("abc");
        dialog->findChild<QCheckBox*>("1105")->setChecked(true);
        click(dialog, "1102");
    });
    command(c::configureNpipe);
    EXPECT_TRUE(config.dirty);
    // The non-numeric text "abc" is stored as a count of 0.
    EXPECT_EQ(config.record.npipeMaxSessions, 0);
    EXPECT_EQ(config.record.npipeAutoStart, 1);
    EXPECT_TRUE(enabled(c::saveConfiguration));

    // The F10 shortcut reaches the window only while it is the active window.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_FALSE(config.dirty);
    EXPECT_EQ(std::filesystem::file_size(config.path), AGENT_CONFIG_SIZE);
    // Saving sounds this tone once.
    EXPECT_EQ(toneLog(), (std::vector<Tone>{Tone{900, 100}}));
    EXPECT_FALSE(enabled(c::saveConfiguration));
}

TEST_F(AgentWindow, TcpipOptionsShowTheDefaultsAndDefaultAsThePortStoresZero) {
    openWindow();
    onModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Configure TCP/IP Options");
        EXPECT_EQ(entry(dialog, "1207")->text(), "0.0.0.0");
        EXPECT_EQ(entry(dialog, "1208")->text(), QString::number(defaultTcpipPort()));
        EXPECT_EQ(entry(dialog, "1210")->text(), "24");
        // "(default)" is stored as port 0 and is shown again as "(default)" when the dialog
        // reopens.
        entry(dialog, "1208")->setText("(default)");
        click(dialog, "1202");
    });
    command(c::configureTcpip);
    EXPECT_EQ(config.record.tcpipPort, 0u);
    EXPECT_TRUE(config.dirty);
    onModal([](QWidget* dialog) {
        EXPECT_EQ(entry(dialog, "1208")->text(), "(default)");
        entry(dialog, "1210")->setText("99");
        click(dialog, "1203");  // Cancel keeps everything
    });
    command(c::configureTcpip);
    // The 99 typed before Cancel must not reach the record.
    EXPECT_EQ(config.record.tcpipMaxSessions, 24);
}

TEST_F(AgentWindow, TcpipOptionsEditTheAllowListAndRefuseAnEntryThatIsNoAddressNetworkOrHost) {
    openWindow();
    QString refusal;
    // The inner onModal is armed while the options dialog is open, so it catches the message box
    // that OK raises for the bad entry and records its text.
    onModal([&refusal](QWidget* dialog) {
        auto* allowed = dialog->findChild<QPlainTextEdit*>("1212");
        ASSERT_NE(allowed, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("1211")->text(), "Allowed Clients:");
        EXPECT_EQ(allowed->toPlainText(), "127.0.0.0/8\n::1") << "a fresh configuration allows the local machine";
        // "build host", with its space, is refused by the entry check.
        allowed->setPlainText("192.168.1.0/24\nbuild host\n");
        onModal([&refusal](QWidget* box) {
            if (auto* shown = qobject_cast<QMessageBox*>(box)) {
                refusal = shown->text();
                shown->accept();
            }
        });
        click(dialog, "1202");
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open for the entry to be mended";
        // The line starting with # and the trailing newline add no entries, as the expected allow
        // list below shows.
        allowed->setPlainText("192.168.1.0/24\n# the build host\nbuild-host.example\n");
        click(dialog, "1202");
    });
    command(c::configureTcpip);
    EXPECT_TRUE(refusal.contains("build host")) << refusal.toStdString();
    EXPECT_EQ(config.allowList, (std::vector<std::string>{"192.168.1.0/24", "build-host.example"}));
    EXPECT_TRUE(config.dirty);

    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_FALSE(config.dirty);
    EXPECT_EQ(loadAllowList(config.allowPath), config.allowList) << "saved beside the record";
}

TEST_F(AgentWindow, HelpItemsAndF1OpenTheAgentsPagesInTheHelpWindow) {
    openWindow();
    const std::pair<int, const char*> items[] = {
        {c::helpIndex, HELP_INDEX_PAGE}, {c::generalHelp, AGENT_HELP_PAGE}, {c::usingHelp, USING_HELP_PAGE}};
    for (const auto& [id, page] : items) {
        command(id);
        EXPECT_EQ(qvtest::shownHelpPage(), QString::fromLatin1(page)) << id;
    }
    // Closing the help window and running its deletion first means the F1 check sees the page that
    // F1 itself opens.
    openHelpWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(qvtest::shownHelpPage(), QString::fromLatin1(AGENT_HELP_PAGE));

    // F1 in each Configure dialog opens its own section.
    const struct {
        int command;
        const char* page;
        const char* cancel;
    } dialogs[] = {{c::configureNpipe, "qvagent.html#configure-npipe", "1103"},
                   {c::configureTcpip, "qvagent.html#configure-tcpip", "1203"},
                   {c::configureAppc, "qvagent.html#configure-appc", "1303"}};
    for (const auto& [id, page, cancel] : dialogs) {
        QString shown;
        // The dialog is made active and waited on so the F1 key reaches it. If it never becomes
        // active, `shown` takes whatever page is up, and the comparison fails.
        onModal([&shown, cancel](QWidget* dialog) {
            QApplication::setActiveWindow(dialog);
            if (QTest::qWaitForWindowActive(dialog, WAIT_MS)) QTest::keyClick(dialog, Qt::Key_F1);
            shown = qvtest::shownHelpPage();
            click(dialog, cancel);
        });
        // Without the library the Configure APPC command only shows a box, so the APPC dialog is
        // run directly.
        if (id == c::configureAppc) {
            runAppcOptionsDialog(appcOptionsOf(config.record), window.get());
        } else {
            command(id);
        }
        EXPECT_EQ(shown, QString::fromLatin1(page)) << id;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AgentWindow, EveryMenuItemAndKeyOfTheWindowIsToldInTheAgentsPage) {
    openWindow();
    const qvtest::HelpPage page = qvtest::readHelpPage(QString::fromLatin1(AGENT_HELP_PAGE));
    // Requiring at least 16 items keeps an empty or half-built menu bar from passing the check
    // below with nothing to check.
    ASSERT_GE(qvtest::menuItems(window->menuBar()).size(), 16u);
    const QStringList untold = qvtest::untoldMenusAndKeys(window->menuBar(), window.get(), page);
    EXPECT_TRUE(untold.isEmpty()) << untold.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AgentWindow, OkWithoutChangeLeavesTheConfigurationClean) {
    openWindow();
    // OK with nothing edited must not mark the configuration dirty.
    onModal([](QWidget* dialog) { click(dialog, "1102"); });
    command(c::configureNpipe);
    EXPECT_FALSE(config.dirty);
    EXPECT_FALSE(enabled(c::saveConfiguration));
}

TEST_F(AgentWindow, AppcOptionsTakeAtMostElevenCharactersOfModeName) {
    openWindow();
    std::optional<AppcOptions> entered;
    onModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Configure APPC Options");
        EXPECT_EQ(entry(dialog, "1307")->text(), "#INTER");
        entry(dialog, "1307")->clear();
        // Typing key by key lets the entry's limit cut the fourteen letters to the first eleven,
        // the room the record has for the mode name.
        QTest::keyClicks(entry(dialog, "1307"), "ABCDEFGHIJKLMN");
        EXPECT_EQ(entry(dialog, "1307")->text(), "ABCDEFGHIJK");
        click(dialog, "1302");
    });
    // The dialog is run directly, not through the command, so its returned options can be checked.
    // config.record is left as it was.
    entered = runAppcOptionsDialog(appcOptionsOf(config.record), window.get());
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->modeName, "ABCDEFGHIJK");
}

TEST_F(AgentWindow, ClosingWithUnsavedChangesAsksAndNoWritesNothingWhileYesSaves) {
    for (const int reply : {MBID_NO, MBID_YES}) {
        // Removing the file first makes `exists` reflect only this round's reply.
        std::filesystem::remove(config.path);
        boxes.clear();
        answer = reply;
        openWindow();
        config.dirty = true;
        window->close();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QString::fromLatin1(MSG_SAVE_CONFIG_TEXT));
        // The close question must offer Yes and No, checked through the button bits of its style.
        EXPECT_EQ(boxes[0].style & MB_BUTTON_MASK, MB_YESNO);
        // No writes nothing, while Yes saves. Either way the document is no longer dirty
        // afterwards.
        EXPECT_EQ(std::filesystem::exists(config.path), reply == MBID_YES);
        EXPECT_FALSE(config.dirty);
        // Each round ends without a window, so the next openWindow builds a new one.
        window.reset();
    }
}

TEST_F(AgentWindow, SaveLocationStoresThePlaceWithItsToneAndTheNextWindowTakesIt) {
    openWindow();
    window->resize(620, 330);
    command(c::saveLocation);
    // Saving the place sounds this tone, which differs from the configuration save's tone.
    EXPECT_EQ(toneLog(), (std::vector<Tone>{Tone{1800, 100}}));
    // The place is read back from the profile entry and decoded, to check that the saved size is
    // the one set just before.
    const QByteArray stored = readProfileEntry("Quorvane", "QVAGENT_SizeLocation");
    ASSERT_EQ(stored.size(), int(WINDOW_PLACE_SIZE));
    const std::optional<WindowPlace> place =
        decodeWindowPlace(std::span(reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size())));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->width, 620);
    EXPECT_EQ(place->height, 330);
    window.reset();
    // A second window built after the first is gone opens at the stored size instead of 500 by
    // 400.
    openWindow();
    EXPECT_EQ(window->size(), QSize(620, 330));
}

TEST_F(AgentWindow, ThePageTurnsOnlyOnAFullRepaintMoreThanSixtySecondsAfterTheLastChange) {
    openWindow();
    StatusView* view = window->statusView();
    auto now = StatusView::Clock::now();
    // An injected clock lets 61 seconds pass without waiting.
    view->setClock([&now] { return now; });
    view->repaint();
    const int first = view->currentPage();
    now += std::chrono::seconds(61);
    // A partial repaint does not turn the page, even with more than sixty seconds gone.
    view->repaint(0, 0, 10, 10);
    EXPECT_EQ(view->currentPage(), first);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::qWait(50);
    // After the click the page is one further, modulo the five pages. The full repaint right after
    // leaves it there, because the clock has not moved since that change.
    EXPECT_EQ(view->currentPage(), (first + 1) % 5);
    view->repaint();
    EXPECT_EQ(view->currentPage(), (first + 1) % 5);
}

TEST_F(AgentWindow, ThePicturesComeFromThePictureLibrary) {
    openWindow();
    window->statusView()->repaint();
    EXPECT_TRUE(window->statusView()->picturesLoaded());
}

TEST_F(AgentWindow, ProductInformationShowsTitleAndVersionAndOkClosesIt) {
    openWindow();
    QStringList texts;
    QString title;
    onModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        for (const QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
        dialog->findChild<QPushButton*>()->click();
    });
    command(c::productInformation);
    EXPECT_EQ(title, QString::fromLatin1(PRODUCT_TITLE));
    EXPECT_TRUE(texts.contains(QString::fromLatin1(AGENT_TITLE)));
    EXPECT_TRUE(texts.contains(QString::fromLatin1(VERSION_LINE)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// With the library beside the program, a node where a test needs one, and conn
// programs that hold their sessions until killed.
class AgentWindowWithAppc : public AgentWindow {
protected:
    // With the library installed, APPC is reported available.
    bool appcInstalled() const override { return true; }
    // This conn program holds its session until killed, so a session count can be watched falling
    // when it dies.
    const char* connProgram() const override { return "qvconn_standin_holding"; }
    // Starts a node for AGENT_LU in its own directories, for the tests that need APPC to really
    // start.
    void startNode() { ASSERT_TRUE(node.startInOwnDirectories(qvtest::nodeConfig(qvtest::AGENT_LU))); }

    qvtest::TestNode node;
};

// True when some pixel of `area` differs between the two pictures of the view.
bool areaDiffers(const QImage& a, const QImage& b, const PixelRect& area) {
    // Compares pixel by pixel and stops at the first difference.
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return true;
    return false;
}

TEST_F(AgentWindowWithAppc, EnableAppcIsOfferedAndConfigureAppcRunsItsDialogWhichStoresWhatChanged) {
    openWindow();
    EXPECT_TRUE(services->availability().appc);
    EXPECT_TRUE(enabled(c::enableAppc));
    EXPECT_FALSE(enabled(c::disableAppc));
    onModal([](QWidget* dialog) {
        // The dialog's object name is its id, as with its controls.
        EXPECT_EQ(dialog->objectName(), "1301");
        EXPECT_EQ(dialog->windowTitle(), "Configure APPC Options");
        EXPECT_EQ(dialog->findChild<QLabel*>("1308")->text(), "Mode Name:");
        EXPECT_EQ(dialog->findChild<QLabel*>("1306")->text(), "Max Sessions:");
        EXPECT_EQ(entry(dialog, "1307")->text(), "#INTER");
        EXPECT_EQ(entry(dialog, "1305")->text(), "24");
        auto* autoStart = dialog->findChild<QCheckBox*>("1304");
        ASSERT_NE(autoStart, nullptr);
        EXPECT_EQ(autoStart->text(), "AutoStart");
        EXPECT_FALSE(autoStart->isChecked());
        EXPECT_EQ(dialog->findChild<QPushButton*>("1302")->text(), "OK");
        EXPECT_EQ(dialog->findChild<QPushButton*>("1303")->text(), "Cancel");
        entry(dialog, "1307")->setText("#BATCH");
        entry(dialog, "1305")->setText("5");
        autoStart->setChecked(true);
        click(dialog, "1302");
    });
    command(c::configureAppc);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config.record.appcModeName, "#BATCH");
    EXPECT_EQ(config.record.appcMaxSessions, 5);
    EXPECT_EQ(config.record.appcAutoStart, 1);
    EXPECT_TRUE(config.dirty);
}

TEST_F(AgentWindowWithAppc, AppcAutoStartStartsTheServiceAndItsStatusRowShowsOneMarkPerSession) {
    startNode();
    AgentConfig stored = defaultAgentConfig();
    stored.appcAutoStart = 1;
    ASSERT_TRUE(saveConfig(config.path, stored).ok());
    openWindow();
    ASSERT_TRUE(services->running().appc);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(enabled(c::disableAppc));
    EXPECT_FALSE(enabled(c::enableAppc));
    EXPECT_FALSE(enabled(c::configureAppc));
    EXPECT_TRUE(enabled(c::disableAllRunning));

    StatusView* view = window->statusView();
    // Asks for a connection through the library as a client would. The ready reply and a session
    // count of 1 show that a conn program took the session.
    const qvtest::AppcReply reply = qvtest::askForConnection(appcLibrary.entries(), qvtest::AGENT_LU, WAIT_MS);
    ASSERT_EQ(reply.code(), HANDOFF_APPC_READY);
    ASSERT_EQ(runtime.sessionCount(Service::Appc), 1);
    const QImage oneSession = view->grab().toImage();
    // Rows are laid out with the same running set, counts {0, 0, 1} in Service order and the
    // view's height. This gives the places where the APPC picture and its single mark are drawn.
    const std::vector<StatusRow> rows = layoutStatusRows(services->running(), {0, 0, 1}, view->height());
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].service, Service::Appc);
    ASSERT_EQ(rows[0].marks.size(), 1u);

    // Finding and killing the holding conn program ends the session, which should make the count
    // fall to 0 and the mark vanish while the row stays.
    const pid_t holder = qvtest::childStartedAs(connProgram());
    ASSERT_GT(holder, 1);
    kill(holder, SIGKILL);
    ASSERT_TRUE(qvtest::eventually([&] { return runtime.sessionCount(Service::Appc) == 0; }, WAIT_MS));
    const QImage noSession = view->grab().toImage();
    EXPECT_TRUE(areaDiffers(oneSession, noSession, rows[0].marks[0])) << "the session's mark goes";
    EXPECT_FALSE(areaDiffers(oneSession, noSession, rows[0].picture)) << "the APPC picture stays";

    command(c::disableAppc);
    EXPECT_FALSE(services->running().appc);
    const QImage stopped = view->grab().toImage();
    // Once APPC stops, its whole row leaves the view, picture included.
    EXPECT_TRUE(areaDiffers(noSession, stopped, rows[0].picture)) << "the APPC row goes with the service";
    EXPECT_TRUE(enabled(c::enableAppc));
}

TEST_F(AgentWindowWithAppc, AllConfiguredStartsAppcTooAndAllRunningStopsEveryService) {
    startNode();
    openWindow();
    // A free port lets the TCP/IP listener start alongside the other two.
    config.record.tcpipPort = qvtest::freeTcpPort();
    command(c::enableAllConfigured);
    EXPECT_EQ(services->running(), (RunningServices{true, true, true}));
    // With all three services running there is nothing left to start, so Enable All Configured
    // greys out.
    EXPECT_FALSE(enabled(c::enableAllConfigured));
    EXPECT_TRUE(enabled(c::disableAllRunning));
    command(c::disableAllRunning);
    EXPECT_EQ(services->running(), RunningServices{});
    EXPECT_FALSE(enabled(c::disableAllRunning));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AgentWindowWithAppc, ANodeThatCannotStartShowsItsReasonInABoxAndAppcStaysStopped) {
    // No node runs, so starting APPC fails on the service thread. The box only appears later,
    // which is why the test polls.
    openWindow();  // no node runs and there is no QVAPPC.CFG
    command(c::enableAppc);
    ASSERT_TRUE(qvtest::eventually([&] {
        QTest::qWait(10);
        return !boxes.empty();
    }, WAIT_MS));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QString::fromLatin1(SERVICE_FAILURE_TITLE));
    // The box text combines the service failure line with the node's own reason, and only its
    // start is compared.
    EXPECT_TRUE(boxes[0].text.startsWith("The APPC Server could not be started.\nThe APPC node qvappcd cannot use its "
                                         "configuration:\ncannot read "))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(services->running().appc);
    EXPECT_TRUE(enabled(c::enableAppc));
}

}  // namespace
}  // namespace qv
