// qvconn's main window in-process: its start, the Dialogs menu as the client fills it,
// the connection information, the saved place, the options dialog's rules, the
// background picture, and help: the Help items and F1 open qvconn's pages, and every
// menu item and key of the window is told in its page.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

#include "conn/executor.h"
#include "conn/ui/main_window.h"
#include "conn/ui/main_window_client.h"
#include "conn/ui/main_window_profile.h"
#include "pm/user_profile.h"
#include "conn/ui/options_dialog.h"
#include "pm/text_encoding.h"
#include "conn/ui/window_executor.h"
#include "help_pages.h"
#include "platform/tone.h"
#include "pm/help_window.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"
#include "test_dirs.h"
#include "tests/conn/wire_capture.h"

namespace qvtest {
namespace {

// Polls `done` before each pass and pumps events in slices of up to 5 ms, then sleeps 1 ms. If
// `done` is already true it returns true at once, without processing any events. `waited` counts 5
// per pass however long the pass really took, so `ms` is only an approximate limit: the default of
// 5000 allows about 1000 passes.
bool processUntil(const std::function<bool()>& done, int ms = 5000) {
    for (int waited = 0; !done(); waited += 5) {
        if (waited > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

// The Dialogs menu's entries as "id text".
std::vector<std::string> entries(const QMenu* menu) {
    std::vector<std::string> list;
    for (const QAction* action : menu->actions()) {
        list.push_back(std::to_string(action->property("commandId").toInt()) + " " + action->text().toStdString());
    }
    return list;
}

// Returns the first action whose commandId matches, or nullptr. The tests call trigger() on the
// result directly, so an id that is not in the menu ends the test with a crash rather than a
// failed expectation.
QAction* entry(const QMenu* menu, int commandId) {
    for (QAction* action : menu->actions()) {
        if (action->property("commandId").toInt() == commandId) return action;
    }
    return nullptr;
}

// Removes the qvconn group from the user-scope INI profile, so no saved place, option flag or text
// encoding carries over between tests. sync() writes the removal out at once, so code that reads
// the file afterwards sees the group gone.
void clearProfile() {
    QSettings profile(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quorvane"), QStringLiteral("profile"));
    profile.remove(QString::fromLatin1(qv::QVCONN_PROFILE_APPLICATION));
    profile.sync();
}

// Each test gets a cleared profile and tone log, a window name of its own, a poster bound to that
// name, and an executor that sends through `sink` and reads `options`. The member order matters:
// `sink` and `options` are declared before `executor`, so they are built before it and destroyed
// after it.
class ConnMainWindow : public testing::Test {
protected:
    ConnMainWindow() {
        clearProfile();
        qv::clearToneLog();
        // The counter lives for the whole test process, so every fixture gets a distinct window
        // name; the first is "test.qvconn.window.1".
        static int serial = 0;
        windowName = "test.qvconn.window." + std::to_string(++serial);
        poster = std::make_unique<qv::WindowMessagePoster>(windowName);
        executor = std::make_unique<qv::Executor>(*poster, sink, options);
    }

    // The name comes as a function rather than a string, so the window reads the connection's name
    // each time it needs it; the APPC information test changes the name between asks. The last
    // callback counts ended sessions in `sessionsEnded`.
    std::unique_ptr<qv::MainWindow> makeWindow(
        uint16_t kind = qv::KIND_NPIPE,
        std::function<std::string()> name = [] { return std::string("\\PIPE\\QUORVANE\\P0000305"); }) {
        return std::make_unique<qv::MainWindow>(
            qv::MainWindowContext{sink, options, executor->activeEditSessions(), *poster, kind, std::move(name),
                                  [this] { ++sessionsEnded; }},
            windowName);
    }

    // Encodes the message to wire bytes and parses them back as a received message, so it reaches
    // the executor by the same path as a client's message. Some effects show up only after events
    // are processed, so tests wait with processUntil.
    void feed(const qv::Message& message) { executor->executeMessage(receivedMessage(wireBytes(message))); }

    std::string windowName;
    CapturingSink sink;
    qv::DialogOptions options;
    std::unique_ptr<qv::WindowMessagePoster> poster;
    std::unique_ptr<qv::Executor> executor;
    int sessionsEnded = 0;
};

TEST_F(ConnMainWindow, StartsUnopenedAt500x200WithTheProgramsMenus) {
    auto window = makeWindow();
    window->showAtStartPlace();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QVCONN: Unopened Connection"));
    EXPECT_EQ(window->size(), QSize(500, 200));

    std::vector<std::string> menus;
    // Menu titles are listed as they are; their items get a leading space so the two can be told
    // apart, and separators are skipped.
    for (QAction* menu : window->menuBar()->actions()) {
        menus.push_back(menu->text().toStdString());
        for (QAction* item : menu->menu()->actions()) {
            if (item->isSeparator()) continue;
            menus.push_back(" " + std::to_string(item->property("commandId").toInt()) + " " + item->text().toStdString());
        }
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"&Connection", " 151 &Information", " 152 &Close", "&Options",
                                               " 155 &Preferences", " 156 &Save Location",
                                               " 160 Product &Information", "&Dialogs", " 200 &Default", "&Help",
                                               " 161 Help &index", " 162 &General help", " 163 &Using help"}));

    // The client sends 60 characters, but the title shows only the first 50 after "QVCONN: ".
    feed(qv::makeBareTextMessage(qv::MSG_OPEN, std::string(60, 'T'), 0));
    EXPECT_TRUE(processUntil([&] { return window->windowTitle() != QStringLiteral("QVCONN: Unopened Connection"); }));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QVCONN: ") + QString(50, QLatin1Char('T')));
}

TEST_F(ConnMainWindow, DialogsMenuEntriesAboveId1000ReportDialogOpenAndDropOfAnUnknownIdChangesNothing) {
    auto window = makeWindow();
    QMenu* dialogs = window->dialogsMenu();
    feed(qv::makeTextMessage(qv::MSG_MENU_ADD, "~Payroll", 1500));
    feed(qv::makeTextMessage(qv::MSG_MENU_ADD, "Low", 900));
    // Three actions means the two added entries plus Default. The "~" in "~Payroll" appears as the
    // "&" mnemonic.
    ASSERT_TRUE(processUntil([&] { return dialogs->actions().size() == 3; }));
    const std::vector<std::string> filled = {"200 &Default", "1500 &Payroll", "900 Low"};
    EXPECT_EQ(entries(dialogs), filled);

    // Only the entry above 1000 sends a DIALOGOPEN event. Entry 900 and Default are triggered
    // next, and the sink must stay empty.
    entry(dialogs, 1500)->trigger();
    EXPECT_EQ(sink.take(), (std::vector<Bytes>{eventBytes(1500, "DIALOGOPEN")}));
    entry(dialogs, 900)->trigger();
    entry(dialogs, qv::CMD_DIALOGS_DEFAULT)->trigger();
    EXPECT_TRUE(sink.take().empty());

    // Waiting until two entries remain, after both drops, shows that the drop of the unknown id
    // 1234 removed nothing.
    feed(qv::makeEmptyMessage(qv::MSG_MENU_DROP, 1234));
    feed(qv::makeEmptyMessage(qv::MSG_MENU_DROP, 1500));
    ASSERT_TRUE(processUntil([&] { return dialogs->actions().size() == 2; }));
    EXPECT_EQ(entries(dialogs), (std::vector<std::string>{"200 &Default", "900 Low"}));
}

TEST_F(ConnMainWindow, OptionsAndProductInformationBlockOnlyTheMainWindow) {
    auto window = makeWindow();
    window->showAtStartPlace();
    for (const int command : {qv::CMD_PREFERENCES, qv::CMD_PRODUCT_INFORMATION}) {
        Qt::WindowModality seen = Qt::NonModal;
        bool found = false;
        // The zero-delay timer runs during the dialog's own event loop while runCommand waits. It
        // records the modality of the visible dialog and rejects it, so runCommand can return.
        QTimer::singleShot(0, [&] {
            processUntil([&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* dialog = qobject_cast<QDialog*>(top);
                    if (dialog == nullptr || !dialog->isVisible()) continue;
                    seen = dialog->windowModality();
                    found = true;
                    dialog->reject();
                    return true;
                }
                return false;
            });
        });
        window->runCommand(command);
        EXPECT_TRUE(found) << command;
        // WindowModal blocks only the main window, unlike application modality.
        EXPECT_EQ(seen, Qt::WindowModal) << command << ": the client's dialogs stay usable";
    }
}

// The information box asks for the connection's name when it is shown: over APPC the
// partner's LU name comes with the client's first conversation, after the window exists.
TEST_F(ConnMainWindow, ConnectionInformationShowsTheNameTheConnectionHasWhenAsked) {
    std::string partner;
    // `partner` is captured by reference, so each time the box is shown it reports the value set
    // for that pass.
    auto window = makeWindow(qv::KIND_APPC, [&partner] { return partner; });
    window->showAtStartPlace();
    std::vector<std::string> shown;
    // The empty name shows "LU=" with nothing after it.
    for (const char* lu : {"", "NETA.WKS1"}) {
        partner = lu;
        QTimer::singleShot(0, [&] {
            processUntil([&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* box = qobject_cast<QMessageBox*>(top);
                    if (box == nullptr || !box->isVisible()) continue;
                    shown.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString());
                    box->done(0);
                    return true;
                }
                return false;
            });
        });
        window->runCommand(qv::CMD_INFORMATION);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Connection Information|Mode: APPC\nName: LU=",
                                               "Connection Information|Mode: APPC\nName: LU=NETA.WKS1"}));
}

TEST_F(ConnMainWindow, SaveLocationBeepsAndTheNextWindowOpensAtThatPlace) {
    const QRect place(120, 90, 430, 260);
    {
        auto window = makeWindow();
        window->showAtStartPlace();
        window->setGeometry(place);
        window->runCommand(qv::CMD_SAVE_LOCATION);
        // Saving the place gives exactly one tone, {1800, 100}.
        EXPECT_EQ(qv::toneLog(), (std::vector<qv::Tone>{{1800, 100}}));
    }
    // The entry must exist with its 36-byte length before the next window is built from it.
    ASSERT_EQ(qv::readProfileEntry("Quorvane", "QVCONN_SizeLocation").size(), 36);
    auto next = makeWindow();
    next->showAtStartPlace();
    EXPECT_EQ(next->geometry(), place);
}

// Both flags are saved as true, but with constrain on the center box is unchecked and disabled.
// Clicking constrain off enables center but leaves it unchecked. Checking center and then turning
// constrain back on unchecks and disables it again.
TEST_F(ConnMainWindow, OptionsWithConstrainSavedOnOpenWithCenterUncheckedAndDisabled) {
    qv::writeOptionFlag(qv::KEY_FLAG_CONSTRAIN, true);
    qv::writeOptionFlag(qv::KEY_FLAG_CENTER, true);
    qv::OptionsDialog dialog(options, nullptr, nullptr);
    // Building the dialog loads the saved flags into the shared `options`, not only into the
    // boxes.
    EXPECT_TRUE(options.constrain.load()) << "opening reloads the saved options";
    EXPECT_TRUE(dialog.constrainBox()->isChecked());
    EXPECT_FALSE(dialog.centerBox()->isChecked());
    EXPECT_FALSE(dialog.centerBox()->isEnabled());

    dialog.constrainBox()->click();
    EXPECT_TRUE(dialog.centerBox()->isEnabled());
    EXPECT_FALSE(dialog.centerBox()->isChecked());
    dialog.centerBox()->click();
    dialog.constrainBox()->click();
    EXPECT_FALSE(dialog.centerBox()->isChecked());
    EXPECT_FALSE(dialog.centerBox()->isEnabled());
}

TEST_F(ConnMainWindow, OptionsWithoutSavedEntriesShowTheDefaults) {
    // With no saved entries, loading gives constrain off and center on, and the center box is
    // enabled.
    qv::DialogOptions started;
    qv::loadDialogOptions(started);
    EXPECT_FALSE(started.constrain.load());
    EXPECT_TRUE(started.center.load());
    qv::OptionsDialog dialog(options, nullptr, nullptr);
    EXPECT_FALSE(dialog.constrainBox()->isChecked());
    EXPECT_TRUE(dialog.centerBox()->isChecked());
    EXPECT_TRUE(dialog.centerBox()->isEnabled());
}

TEST_F(ConnMainWindow, ApplyChangesTheSessionOnlyAndIsLostWithTheProcess) {
    {
        // Apply accepts the dialog and changes only the in-memory options. It writes no flag and
        // gives no tone, so a fresh load still gets the default center on.
        qv::OptionsDialog dialog(options, nullptr, nullptr);
        dialog.centerBox()->click();
        dialog.button(qv::OPT_APPLY)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(options.center.load());
    EXPECT_FALSE(options.constrain.load());
    EXPECT_FALSE(qv::readOptionFlag(qv::KEY_FLAG_CENTER).has_value());
    EXPECT_TRUE(qv::toneLog().empty());
    qv::DialogOptions nextProcess;
    qv::loadDialogOptions(nextProcess);
    EXPECT_TRUE(nextProcess.center.load());
}

TEST_F(ConnMainWindow, SaveWritesBothOptionsAsOneByteAndBeepsAndCancelChangesNothing) {
    {
        qv::OptionsDialog dialog(options, nullptr, nullptr);
        dialog.constrainBox()->click();
        dialog.button(qv::OPT_SAVE)->click();
    }
    EXPECT_TRUE(options.constrain.load());
    EXPECT_FALSE(options.center.load());
    EXPECT_EQ(qv::readOptionFlag(qv::KEY_FLAG_CONSTRAIN), std::optional<bool>(true));
    EXPECT_EQ(qv::readOptionFlag(qv::KEY_FLAG_CENTER), std::optional<bool>(false));
    EXPECT_EQ(qv::toneLog(), (std::vector<qv::Tone>{{1800, 100}}));

    // Cancel rejects the dialog and drops the click, so the saved constrain stays true in
    // `options`.
    qv::OptionsDialog dialog(options, nullptr, nullptr);
    dialog.constrainBox()->click();
    dialog.button(qv::OPT_CANCEL)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(options.constrain.load());
}

// The client text encoding chosen in the options is saved with them and is the one the
// next qvconn starts with; a saved name that is not offered gives the default.
TEST_F(ConnMainWindow, TheSavedTextEncodingIsTheNextProcesssAndAnUnknownOneGivesUtf8) {
    {
        qv::OptionsDialog dialog(options, nullptr, nullptr);
        dialog.encodingBox()->setCurrentText(QStringLiteral("IBM850"));
        dialog.button(qv::OPT_SAVE)->click();
    }
    EXPECT_EQ(qv::readTextEncoding(), "IBM850");
    qv::setTextEncoding("UTF-8");  // as a new process starts
    qv::loadTextEncoding();
    EXPECT_EQ(qv::textEncoding(), "IBM850");

    // This name is not one the options offer, so loading falls back to UTF-8.
    qv::writeTextEncoding("KOI8-R; rm -rf");
    qv::loadTextEncoding();
    EXPECT_EQ(qv::textEncoding(), "UTF-8");
}

// Points the picture library look-up at `folder` for one test.
class PictureFolder {
public:
    // Remembers the current QUORVANE_BIN_DIR so the destructor can put it back. If the variable
    // was unset, the destructor unsets it again.
    explicit PictureFolder(const std::string& folder) {
        if (const char* old = std::getenv("QUORVANE_BIN_DIR")) previous_ = old;
        setenv("QUORVANE_BIN_DIR", folder.c_str(), 1);
    }
    ~PictureFolder() {
        if (previous_.empty()) {
            unsetenv("QUORVANE_BIN_DIR");
        } else {
            setenv("QUORVANE_BIN_DIR", previous_.c_str(), 1);
        }
    }

private:
    std::string previous_;
};

TEST(ConnBackground, PictureIdFollowsTheDisplaysColours) {
    // A 4-bit display gets picture 161; 8-bit and 24-bit displays both get 162.
    EXPECT_EQ(qv::backgroundPictureId(4), 161u);
    EXPECT_EQ(qv::backgroundPictureId(8), 162u);
    EXPECT_EQ(qv::backgroundPictureId(24), 162u);
}

TEST_F(ConnMainWindow, HelpItemsAndF1OpenQvconnsPagesAndF1InTheOptionsItsSection) {
    auto window = makeWindow();
    window->showAtStartPlace();
    const std::pair<int, const char*> items[] = {{qv::CMD_HELP_INDEX, qv::HELP_INDEX_PAGE},
                                                 {qv::CMD_GENERAL_HELP, qv::CONNECTION_HELP_PAGE},
                                                 {qv::CMD_USING_HELP, qv::USING_HELP_PAGE}};
    for (const auto& [command, page] : items) {
        window->runCommand(command);
        EXPECT_EQ(shownHelpPage(), QString::fromLatin1(page)) << command;
    }
    // None of the three help commands sends anything to the client.
    EXPECT_TRUE(sink.sent().empty()) << "help tells the client nothing";

    // F1 is delivered as a shortcut, so the window must be the active one for the key to reach it.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(shownHelpPage(), QString::fromLatin1(qv::CONNECTION_HELP_PAGE));

    QString shownFromOptions;
    // The timer runs while the Preferences dialog is open modally. It sends F1 to that dialog,
    // records the page shown, and rejects the dialog.
    QTimer::singleShot(0, [&] {
        processUntil([&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return false;
            QApplication::setActiveWindow(dialog);
            QTest::keyClick(dialog, Qt::Key_F1);
            shownFromOptions = shownHelpPage();
            qobject_cast<QDialog*>(dialog)->reject();
            return true;
        });
    });
    window->runCommand(qv::CMD_PREFERENCES);
    EXPECT_EQ(shownFromOptions, QStringLiteral("qvconn.html#options"));
    // Closes the help window, if there is one, so it does not remain as a top-level widget in
    // later tests.
    if (qv::HelpWindow* help = qv::openHelpWindow()) help->close();
}

TEST_F(ConnMainWindow, EveryMenuItemAndKeyOfTheWindowIsToldInQvconnsPage) {
    auto window = makeWindow();
    const HelpPage page = readHelpPage(QString::fromLatin1(qv::CONNECTION_HELP_PAGE));
    // Requires at least 9 menu items and 7 keys, so an empty menu bar cannot pass the untold check
    // by having nothing to check.
    ASSERT_GE(menuItems(window->menuBar()).size(), 9u);
    EXPECT_GE(windowKeys(window.get()).size(), 7) << "the accelerators and F1";
    const QStringList untold = untoldMenusAndKeys(window->menuBar(), window.get(), page);
    // On failure, the menu items and keys missing from the page are printed one per line.
    EXPECT_TRUE(untold.isEmpty()) << untold.join(QLatin1Char('\n')).toStdString();
}

TEST(ConnBackground, WithoutTheLibraryTheClientAreaIsPlainAndNothingFails) {
    // The scratch folder holds no picture library, so the client paints without a picture. The
    // ASSERT inside the loop stops at the first pixel that is not white.
    PictureFolder folder(makeScratchDir("no-pictures"));
    qv::MainWindowClient client(nullptr);
    client.resize(200, 100);
    const QImage painted = client.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(client.background().isNull());
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) ASSERT_EQ(painted.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    }
}

TEST(ConnBackground, WithTheLibraryPicture162IsDrawnStretchedOverTheClientArea) {
    // binDir() holds the picture library, so the 640x480 picture is loaded and stretched to fill
    // the 320x120 client area.
    PictureFolder folder(binDir());
    qv::MainWindowClient client(nullptr);
    client.resize(320, 120);
    const QImage painted = client.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(client.background().isNull()) << "libqvpics.so not found in " << binDir();
    EXPECT_EQ(client.background().size(), QSize(640, 480));
    const QImage expected = client.background().scaled(320, 120).convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    // Sampling every 7 pixels gives 46 columns (0 to 315) and 18 rows (0 to 119), 828 points in
    // all. Fewer than 40 may differ from the scaled reference, which allows for small scaling
    // differences.
    for (int y = 0; y < 120; y += 7) {
        for (int x = 0; x < 320; x += 7) differing += painted.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_LT(differing, 40) << "the painted area is not the stretched picture";
}

}  // namespace
}  // namespace qvtest
