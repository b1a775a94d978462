// The help window in-process (offscreen): opening a page and a section, the contents
// list of the pages and of the sections of the page shown, Back and Forward along the
// way taken, finding a text in the page (in turn, backwards, round the end, not at
// all), F1 in a window and in the help window itself, and a help window that takes
// input while a modal dialog runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextTable>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include "help_pages.h"
#include "pm/help_window.h"

namespace qv {
namespace {

// Upper bound for a window to become shown or active.
constexpr int WAIT_MS = 5000;

class HelpWindowTest : public testing::Test {
protected:
    // Closes any help window left open and delivers pending deferred deletions, so objects queued
    // with deleteLater are gone before the next test starts.
    void TearDown() override {
        if (HelpWindow* window = openHelpWindow()) window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static HelpWindow* shown() {
        HelpWindow* window = openHelpWindow();
        // Records a failure but still returns, so each caller asserts on the pointer itself.
        if (window == nullptr) ADD_FAILURE() << "no help window is open";
        return window;
    }

    // The positions of every match of `text` in the page, without regard to case.
    static std::vector<int> matchesOf(const QTextBrowser* browser, const QString& text) {
        std::vector<int> positions;
        QTextCursor at(browser->document());
        while (!(at = browser->document()->find(text, at)).isNull()) positions.push_back(at.selectionStart());
        return positions;
    }
};

TEST_F(HelpWindowTest, OpensOnThePageAndSectionAskedAndRefusesAPageItDoesNotHave) {
    ASSERT_TRUE(helpAvailable());
    setHelpTitle(QStringLiteral("QVTEST Help"));
    ASSERT_TRUE(showHelp(QStringLiteral("qvedit.html#keys")));
    HelpWindow* window = shown();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentPage(), QStringLiteral("qvedit.html#keys"));
    // The title joins the one set by setHelpTitle and the page's HTML title.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("QVTEST Help - ") + qvtest::readHelpPage(QStringLiteral("qvedit.html")).title);

    // A page outside the help and a path stepping out of it are both refused, and the window keeps
    // the page it showed.
    EXPECT_FALSE(showHelp(QStringLiteral("nowhere.html")));
    EXPECT_FALSE(showHelp(QStringLiteral("../qvedit.html")));
    EXPECT_EQ(openHelpWindow(), window);
    EXPECT_EQ(window->currentPage(), QStringLiteral("qvedit.html#keys"));

    ASSERT_TRUE(showHelp(QStringLiteral("qvagent.html")));
    EXPECT_EQ(openHelpWindow(), window) << "one help window per program";
    EXPECT_EQ(window->currentPage(), QStringLiteral("qvagent.html"));
}

// The pages share the help's stylesheet, which the window finds beside them: the
// headings of a table are shaded.
TEST_F(HelpWindowTest, APageTakesTheStylesheetBesideIt) {
    ASSERT_TRUE(showHelp(QStringLiteral("qvagent.html#services")));
    HelpWindow* window = shown();
    ASSERT_NE(window, nullptr);
    int shaded = 0;
    for (QTextBlock block = window->browser()->document()->begin(); block.isValid(); block = block.next()) {
        const QTextCursor at(block);
        if (const QTextTable* table = at.currentTable())
            shaded += table->cellAt(at).format().background().color() == QColor(0xe8, 0xe8, 0xe8);
    }
    EXPECT_GT(shaded, 0);
}

TEST_F(HelpWindowTest, TheContentsListNamesEveryPageAndTheSectionsOfThePageShown) {
    ASSERT_TRUE(showHelp(QStringLiteral("qvconn.html")));
    HelpWindow* window = shown();
    ASSERT_NE(window, nullptr);
    QTreeWidget* contents = window->contents();
    const QStringList files = qvtest::helpPageFiles();
    // One top-level entry per page file, in the name order helpPageFiles returns.
    ASSERT_EQ(contents->topLevelItemCount(), files.size());
    QTreeWidgetItem* connectionPage = nullptr;
    for (int i = 0; i < contents->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = contents->topLevelItem(i);
        EXPECT_EQ(item->text(0), qvtest::readHelpPage(files[i]).title);
        if (files[i] == QStringLiteral("qvconn.html")) connectionPage = item;
        else EXPECT_EQ(item->childCount(), 0) << "only the page shown lists its sections";
    }
    ASSERT_NE(connectionPage, nullptr);
    const QStringList sections = qvtest::readHelpPage(QStringLiteral("qvconn.html")).sections;
    ASSERT_EQ(connectionPage->childCount(), sections.size());

    // Choosing a section shows it; choosing another page lists that page's sections.
    QTreeWidgetItem* last = connectionPage->child(connectionPage->childCount() - 1);
    // Emitting the signal stands for a user activating the entry.
    emit contents->itemActivated(last, 0);
    EXPECT_EQ(window->currentPage(), QStringLiteral("qvconn.html#") + sections.last());
    QTreeWidgetItem* editorPage = contents->topLevelItem(int(files.indexOf(QStringLiteral("qvedit.html"))));
    emit contents->itemActivated(editorPage, 0);
    EXPECT_EQ(window->currentPage(), QStringLiteral("qvedit.html"));
    EXPECT_EQ(editorPage->childCount(), qvtest::readHelpPage(QStringLiteral("qvedit.html")).sections.size());
    // Showing another page moves the section entries to it, leaving the first page's entry with
    // none.
    EXPECT_EQ(connectionPage->childCount(), 0);
}

TEST_F(HelpWindowTest, BackAndForwardGoAlongTheWayTaken) {
    ASSERT_TRUE(showHelp(QStringLiteral("index.html")));
    HelpWindow* window = shown();
    ASSERT_NE(window, nullptr);
    // With only one page seen there is nowhere to go back or forward to.
    EXPECT_FALSE(window->backAction()->isEnabled());
    EXPECT_FALSE(window->forwardAction()->isEnabled());
    window->showPage(QStringLiteral("qvedit.html#line-commands"));
    window->showPage(QStringLiteral("rexx_reference.html#WinEvent"));
    EXPECT_EQ(window->currentPage(), QStringLiteral("rexx_reference.html#WinEvent"));

    ASSERT_TRUE(window->backAction()->isEnabled());
    window->backAction()->trigger();
    EXPECT_EQ(window->currentPage(), QStringLiteral("qvedit.html#line-commands"));
    window->backAction()->trigger();
    EXPECT_EQ(window->currentPage(), QStringLiteral("index.html"));
    // Back at the first page Back is disabled, and Forward then retraces the same two steps.
    EXPECT_FALSE(window->backAction()->isEnabled());
    ASSERT_TRUE(window->forwardAction()->isEnabled());
    window->forwardAction()->trigger();
    EXPECT_EQ(window->currentPage(), QStringLiteral("qvedit.html#line-commands"));
    window->forwardAction()->trigger();
    EXPECT_EQ(window->currentPage(), QStringLiteral("rexx_reference.html#WinEvent"));
    EXPECT_FALSE(window->forwardAction()->isEnabled());
}

TEST_F(HelpWindowTest, FindInPageSelectsEachMatchInTurnBackwardsAndRoundTheEnd) {
    ASSERT_TRUE(showHelp(QStringLiteral("using_help.html")));
    HelpWindow* window = shown();
    ASSERT_NE(window, nullptr);
    QTextBrowser* browser = window->browser();
    const QString text = QStringLiteral("back");
    const std::vector<int> matches = matchesOf(browser, text);
    // At least three matches are needed for the wrap-around and backward steps below.
    ASSERT_GE(matches.size(), 3u);

    window->searchField()->setText(text);
    for (const int expected : matches) {
        // Each forward search selects the next match in document order.
        ASSERT_TRUE(window->findInPage(false));
        EXPECT_EQ(browser->textCursor().selectionStart(), expected);
        EXPECT_EQ(browser->textCursor().selectedText().toLower(), text);
    }
    // After the last match the search wraps to the first.
    ASSERT_TRUE(window->findInPage(false)) << "round the end of the page";
    EXPECT_EQ(browser->textCursor().selectionStart(), matches.front());
    // Backwards from the first match wraps to the last, then steps to the one before it.
    ASSERT_TRUE(window->findInPage(true)) << "backwards round the top";
    EXPECT_EQ(browser->textCursor().selectionStart(), matches.back());
    ASSERT_TRUE(window->findInPage(true));
    EXPECT_EQ(browser->textCursor().selectionStart(), matches[matches.size() - 2]);
    EXPECT_TRUE(window->searchStatus()->text().isEmpty());

    // Enter in the field finds the next one.
    QTest::keyClick(window->searchField(), Qt::Key_Return);
    // From the second-to-last match, Enter moves forward to the last.
    EXPECT_EQ(browser->textCursor().selectionStart(), matches.back());

    const int before = browser->textCursor().selectionStart();
    window->searchField()->setText(QStringLiteral("no such words in this page"));
    // A failed search leaves the selection where it was and reports in the status label.
    EXPECT_FALSE(window->findInPage(false));
    EXPECT_EQ(window->searchStatus()->text().trimmed(), QStringLiteral("Not found"));
    EXPECT_EQ(browser->textCursor().selectionStart(), before);
    window->searchField()->setText(text);
    EXPECT_TRUE(window->searchStatus()->text().isEmpty()) << "a new text clears the report";
}

TEST_F(HelpWindowTest, F1OpensThePageOfTheWindowAndInTheHelpWindowUsingHelp) {
    QWidget frame;
    addHelpKey(&frame, QStringLiteral("qvconn.html#options"));
    frame.show();
    // The key is clicked into an active window, so the frame is made active and the test waits
    // until it is.
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, WAIT_MS));
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_EQ(qvtest::shownHelpPage(), QStringLiteral("qvconn.html#options"));

    HelpWindow* window = shown();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, WAIT_MS));
    // F1 inside the help window opens the page on using help instead of a page of its own.
    QTest::keyClick(window->browser(), Qt::Key_F1);
    EXPECT_EQ(qvtest::shownHelpPage(), QString::fromLatin1(USING_HELP_PAGE));
}

TEST_F(HelpWindowTest, WhileAModalDialogRunsTheHelpWindowOpensInFrontOfItAndGoesWithIt) {
    ASSERT_TRUE(showHelp(QStringLiteral("index.html")));
    // A QPointer turns null when the window it watches is destroyed, which the later check depends
    // on.
    const QPointer<HelpWindow> before = shown();
    QWidget* helpParent = nullptr;
    QString page;
    {
        QDialog dialog;
        addHelpKey(&dialog, QStringLiteral("qvagent.html#configure-tcpip"));
        // A zero-delay timer runs inside the dialog's own event loop once exec has started, so the
        // key reaches a running modal dialog; reject then ends exec.
        QTimer::singleShot(0, &dialog, [&] {
            QApplication::setActiveWindow(&dialog);
            if (QTest::qWaitForWindowActive(&dialog, WAIT_MS)) QTest::keyClick(&dialog, Qt::Key_F1);
            if (HelpWindow* window = openHelpWindow()) {
                helpParent = window->parentWidget();
                page = window->currentPage();
            }
            dialog.reject();
        });
        dialog.exec();
        // The help window opened during the modal dialog is parented to it.
        EXPECT_EQ(helpParent, &dialog) << "a window outside the modal dialog would take no input";
    }
    EXPECT_EQ(page, QStringLiteral("qvagent.html#configure-tcpip"));
    // The help window open before the dialog is destroyed with it, and no help window remains.
    EXPECT_EQ(before.data(), nullptr) << "the help window went with the dialog";
    EXPECT_EQ(openHelpWindow(), nullptr);

    ASSERT_TRUE(showHelp(QStringLiteral("index.html")));
    // Opened again with no modal dialog running, the help window has no parent.
    EXPECT_EQ(shown()->parentWidget(), nullptr) << "without a modal dialog the help window stands alone";
}

}  // namespace
}  // namespace qv
