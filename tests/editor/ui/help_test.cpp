// The editor's help in-process: the Help items open the index, the editor's page, Using
// help and the section of the command line's commands; F1 opens the editor's page in the
// window and their sections in the Find/Replace, Goto, Dimensions and File Format
// dialogs; every menu item and key of the window is told in the editor's page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "editor/ui/editor_window.h"
#include "editor/ui/file_format_dialog.h"
#include "help_pages.h"
#include "pm/help_window.h"
#include "qt_application.h"
#include "ui_test_support.h"

namespace qv {
namespace {

class EditorHelp : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(qvtest::application(), nullptr);
        qvtest::fillSession(session, {"first line", "second line"});
        window = std::make_unique<EditorWindow>(session);
        window->show();
    }
    void TearDown() override {
        if (HelpWindow* help = openHelpWindow()) help->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.reset();
    }

    // Presses F1 in the modal window the command opens and closes it; the page F1 opened.
    QString f1InModal(const std::function<void()>& open) {
        QString shown;
        qvtest::whenModalShown([&shown](QWidget* modal) {
            QApplication::setActiveWindow(modal);
            QTest::keyClick(modal, Qt::Key_F1);
            shown = qvtest::shownHelpPage();
            modal->close();
        });
        open();
        return shown;
    }

    EditorSession session;
    std::unique_ptr<EditorWindow> window;
};

TEST_F(EditorHelp, HelpItemsOpenTheIndexTheEditorsPageUsingHelpAndTheCommands) {
    const std::pair<int, QString> items[] = {{CMD_HELP_INDEX, QString::fromLatin1(HELP_INDEX_PAGE)},
                                             {CMD_GENERAL_HELP, QString::fromLatin1(EDITOR_HELP_PAGE)},
                                             {CMD_USING_HELP, QString::fromLatin1(USING_HELP_PAGE)},
                                             {CMD_COMMANDS_HELP, QStringLiteral("qvedit.html#commands")}};
    for (const auto& [id, page] : items) {
        window->runCommand(id);
        EXPECT_EQ(qvtest::shownHelpPage(), page) << id;
    }
    EXPECT_FALSE(session.document->has(DocFlags::Modified));
}

TEST_F(EditorHelp, F1OpensTheEditorsPageAndInItsDialogsTheirSections) {
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window->view(), Qt::Key_F1);
    EXPECT_EQ(qvtest::shownHelpPage(), QString::fromLatin1(EDITOR_HELP_PAGE));
    EXPECT_EQ(lengthOfLine(*session.document, 1), 10u) << "F1 types nothing";

    EXPECT_EQ(f1InModal([this] { window->runCommand(CMD_FIND); }), QStringLiteral("qvedit.html#find"));
    EXPECT_EQ(f1InModal([this] { window->runCommand(CMD_DIMENSIONS); }), QStringLiteral("qvedit.html#options"));
    EXPECT_EQ(f1InModal([this] {
                  RecordFormat format;
                  editRecordFormat(window.get(), "records.dat", format);
              }),
              QStringLiteral("qvedit.html#file-format"));

    // Goto stays open beside the window.
    window->runCommand(CMD_GOTO);
    QWidget* gotoDialog = nullptr;
    ASSERT_TRUE(qvtest::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == QStringLiteral("QVEDIT Goto...")) gotoDialog = top;
        return gotoDialog != nullptr;
    }));
    QApplication::setActiveWindow(gotoDialog);
    QTest::keyClick(gotoDialog, Qt::Key_F1);
    EXPECT_EQ(qvtest::shownHelpPage(), QStringLiteral("qvedit.html#find"));
    gotoDialog->close();
}

TEST_F(EditorHelp, EveryMenuItemAndKeyOfTheWindowIsToldInTheEditorsPage) {
    const qvtest::HelpPage page = qvtest::readHelpPage(QString::fromLatin1(EDITOR_HELP_PAGE));
    ASSERT_GE(qvtest::menuItems(window->menuBar()).size(), 40u);
    EXPECT_GE(qvtest::windowKeys(window.get()).size(), 3) << "F12, Alt+F12 and F1";
    const QStringList untold = qvtest::untoldMenusAndKeys(window->menuBar(), window.get(), page);
    EXPECT_TRUE(untold.isEmpty()) << untold.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace qv
