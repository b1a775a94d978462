// The window thread's work: message boxes and their answers, titles, the Dialogs menu,
// the busy pointer, posts from a receiving thread in order, dialog placement, owners and
// nested modal loops, constrained dialogs in their frames, refused dialogs, closing, and the
// edit commands.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <thread>

#include "connection_ui.h"
#include "pm/busy_pointer.h"
#include "pm/dialog_frame.h"
#include "pm/dialog_placement.h"

namespace qvtest {
namespace {

using qv::makeEmptyMessage;
using qv::makeTextMessage;

// Returns the texts of every button on the box, sorted, so that a case can compare them without
// depending on the order in which the box lays its buttons out. The caller must pass a
// QMessageBox, because the widget is cast without a check.
std::vector<std::string> buttonTexts(QWidget* box) {
    std::vector<std::string> texts;
    for (QAbstractButton* button : static_cast<QMessageBox*>(box)->buttons()) texts.push_back(button->text().toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Clicks the first button whose text matches exactly. The match is case-sensitive, so "ok" would
// not find "OK".
void clickButton(QWidget* box, const QString& text) {
    for (QAbstractButton* button : static_cast<QMessageBox*>(box)->buttons()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    // When no button matches, this records a failure and ends the box with done(0), so the box's
    // loop still returns and the test goes on instead of hanging on an unanswered box.
    ADD_FAILURE() << "no button " << text.toStdString();
    static_cast<QMessageBox*>(box)->done(0);
}

// Builds the payload as the request text, a 0xEF separator byte, the keyword, then a closing NUL.
// For example, "Go on?" with "ABORTRETRYIGNORE" gives 6 + 1 + 16 + 1 = 24 payload bytes.
qv::Message messageBoxRequest(const std::string& text, const std::string& keyword) {
    std::vector<uint8_t> payload(text.begin(), text.end());
    payload.push_back(0xEF);
    payload.insert(payload.end(), keyword.begin(), keyword.end());
    payload.push_back(0);
    return qv::makeBytesMessage(qv::MSG_MSGBOX, payload);
}

// Writes the header out byte by byte in the same layout as eventBytes, with a different first
// byte. Only the length's last byte is filled, with word.size() + 1. For example, "RETRY" puts 6
// there and appends "RETRY" plus a NUL, 22 bytes in all.
Bytes resultBytes(const std::string& word) {
    Bytes bytes = {0x72, 0, 0, 4, 0, 0, 0, uint8_t(word.size() + 1), 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), word.begin(), word.end());
    bytes.push_back(0);
    return bytes;
}

// One row of the table: the request text and keyword, then the icon, title and sorted button texts
// the box must show, the button to press, and the word expected back on the wire.
struct BoxCase {
    std::string text;
    std::string keyword;
    QMessageBox::Icon icon;
    QString title;
    std::vector<std::string> buttons;
    QString press;
    std::string answer;
};

// The table expects a lower-case keyword ("retrycancel") to work like an upper-case one. It
// expects an unknown keyword to fall back to a single OK button with no icon and the
// "Notification:" title.
TEST_F(ConnectionUi, MessageBoxesShowIconTitleAndButtonsAndAnswerTheWord) {
    const std::vector<BoxCase> cases = {
        {"Retry? An ERROR occurred", "retrycancel", QMessageBox::Critical, "Error!", {"Cancel", "Retry"}, "Retry",
         "RETRY"},
        {"a warning, in lower case", "YESNOCANCEL", QMessageBox::Warning, "Warning!", {"Cancel", "No", "Yes"}, "No",
         "NO"},
        {"Go on?", "ABORTRETRYIGNORE", QMessageBox::Question, "Question?", {"Abort", "Ignore", "Retry"}, "Ignore",
         "IGNORE"},
        {"Done", "NOSUCHKEYWORD", QMessageBox::NoIcon, "Notification:", {"OK"}, "OK", "OK"},
        {"Enter it", "ENTERCANCEL", QMessageBox::NoIcon, "Notification:", {"Cancel", "Enter"}, "Enter", "ENTER"},
    };
    // Drains whatever earlier cases left in the sink, so the check below sees only this case's
    // answer.
    for (const BoxCase& c : cases) {
        sink.take();
        // The handler is registered before the request is fed, so it is already in place when the
        // box shows and can answer it from inside the box's loop.
        whenMessageBoxShows([&](QWidget* box) {
            auto* messageBox = static_cast<QMessageBox*>(box);
            EXPECT_EQ(messageBox->icon(), c.icon) << c.text;
            EXPECT_EQ(messageBox->windowTitle(), c.title) << c.text;
            EXPECT_EQ(messageBox->text().toStdString(), c.text);
            EXPECT_EQ(buttonTexts(box), c.buttons) << c.text;
            clickButton(box, c.press);
        });
        feed(messageBoxRequest(c.text, c.keyword));
        // Waits until anything at all was sent, then requires exactly one message. An extra answer
        // therefore fails the case rather than being ignored.
        EXPECT_TRUE(waitFor([&] { return !sink.sent().empty(); })) << c.text;
        const std::vector<Bytes> sent = sink.take();
        ASSERT_EQ(sent.size(), 1u) << c.text;
        EXPECT_EQ(sent[0], resultBytes(c.answer)) << describe(sent[0]);
    }
}

// The payload has no separator byte, so the box must offer only OK and answer "OK".
TEST_F(ConnectionUi, MessageBoxWithoutKeywordShowsOk) {
    whenMessageBoxShows([&](QWidget* box) {
        EXPECT_EQ(buttonTexts(box), std::vector<std::string>{"OK"});
        clickButton(box, "OK");
    });
    feed(makeTextMessage(qv::MSG_MSGBOX, "No separator at all"));
    EXPECT_TRUE(waitFor([&] { return !sink.sent().empty(); }));
    EXPECT_EQ(sink.sent().at(0), resultBytes("OK"));
}

// A 60-character title is expected to show only its first 50 characters after "QVCONN: ". The
// second drop is for id 1234, which was never added, and is still expected to be recorded in
// order. MSG_OPEN with parameter 1 is expected to minimize the frame. None of these messages may
// send anything back.
TEST_F(ConnectionUi, TitleMenuAndBusyFollowTheClient) {
    feed(makeTextMessage(qv::MSG_OPEN, std::string(60, 'T')));
    feed(makeTextMessage(qv::MSG_MENU_ADD, "Customers", 1500));
    feed(makeTextMessage(qv::MSG_MENU_DROP, "", 1500));
    feed(makeTextMessage(qv::MSG_MENU_DROP, "", 1234));
    feed(makeEmptyMessage(qv::MSG_BUSY_ON));
    EXPECT_TRUE(waitFor([] { return qv::isBusy(); }));
    EXPECT_EQ(window.frame->windowTitle(), "QVCONN: " + QString(50, 'T'));
    EXPECT_EQ(window.menu, (std::vector<std::string>{"add 1500 Customers", "drop 1500", "drop 1234"}));
    feed(makeEmptyMessage(qv::MSG_BUSY_OFF));
    EXPECT_TRUE(waitFor([] { return !qv::isBusy(); }));
    feed(makeTextMessage(qv::MSG_OPEN, "Minimized", 1));
    EXPECT_TRUE(waitFor([&] { return window.frame->isMinimized(); }));
    EXPECT_EQ(window.frame->windowTitle(), "QVCONN: Minimized");
    EXPECT_TRUE(sink.sent().empty());
}

// Feeds 200 menu additions from a second thread and checks that they arrive in the same order, for
// ids 1001 to 1200.
TEST_F(ConnectionUi, PostsFromTheReceivingThreadArriveInOrder) {
    std::thread receiving([this] {
        for (int id = 1001; id <= 1200; ++id) feed(makeTextMessage(qv::MSG_MENU_ADD, "D" + std::to_string(id), uint16_t(id)));
    });
    EXPECT_TRUE(waitFor([&] { return window.menu.size() == 200; }, 20000));
    receiving.join();
    // The bound on window.menu.size() keeps the loop from indexing past the end when fewer than
    // 200 entries arrived; the wait above has already reported that failure.
    for (int i = 0; i < 200 && i < int(window.menu.size()); ++i) {
        EXPECT_EQ(window.menu[size_t(i)], "add " + std::to_string(1001 + i) + " D" + std::to_string(1001 + i));
    }
}

// Builds a dialog item declaring two children, followed by an entry field with id 5 and a radio
// button with id 6. The optional status goes only to the radio button, and the numbers are x, y,
// cx and cy in dialog units.
std::vector<std::vector<uint8_t>> smallDialog(int id, const std::string& status = "") {
    return {itemDefinition("2", "DIALOG", id, "Small", 7, 9, 100, 60),
            itemDefinition("0", "FIELD", 5, "text", 5, 30, 80, 10),
            itemDefinition("0", "RADIOBUTTON", 6, "Radio", 5, 10, 80, 12, status)};
}

// On the 640x480 screen, centering a 200x100 frame gives (640 - 200) / 2 = 220 and (480 - 100) / 2
// = 190. The size is fixed before initializeDialog so that the placement uses it.
TEST_F(ConnectionUi, CenterPutsA200By100DialogAt220And190) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 640, 480));
    options.center = true;
    runDialog(smallDialog(1001), 1001, [&](qv::TemplateDialog* dialog) {
        dialog->setFixedSize(200, 100);
        qv::initializeDialog(dialog, qv::DialogContext{sink, options, window.client, nullptr});
        EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(220, 190));
        dialog->reject();
    });
}

// Without centering, the dialog's left edge is at the client offset's x. Its bottom is measured
// upward from the screen's last row, 479. With the "CHECKED" status, the radio button must start
// checked.
TEST_F(ConnectionUi, WithoutCenterTheDialogSitsAtTheClientOffset) {
    options.center = false;
    window.frame->move(100, 50);
    window.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.frame.get(), 2000));
    runDialog(smallDialog(1001, "CHECKED"), 1001, [&](qv::TemplateDialog* dialog) {
        // The client area's lower left corner is at (0, 0) from the frame's lower left.
        const QPoint offset = qv::clientAreaOffset(window.client);
        EXPECT_EQ(dialog->frameGeometry().left(), offset.x());
        EXPECT_EQ(dialog->frameGeometry().bottom(), 479 - offset.y());
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(dialog->control(6))->isChecked());
        dialog->reject();
    });
}

// A constrained dialog is not a window of its own. It lives in a DialogFrame that is a child of
// the client area and carries the dialog's title.
TEST_F(ConnectionUi, ConstrainedDialogLivesInTheClientAreaAndIsFoundThere) {
    options.constrain = true;
    options.center = false;  // as the options dialog sets it with Constrain on
    window.frame->show();
    runDialog(smallDialog(1001), 1001, [&](qv::TemplateDialog* dialog) {
        EXPECT_FALSE(dialog->isWindow());
        auto* frame = qobject_cast<qv::DialogFrame*>(qv::visibleFrame(dialog));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->parentWidget(), window.client);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->titleLabel()->text(), "Small");
        // The frame, not the dialog inside it, sits at the client offset, inside the area.
        const QPoint offset = qv::clientAreaOffset(window.client);
        // Here the offset is taken from the client area's own bottom row (height - 1) rather than
        // the screen's, and the whole frame must stay inside the area.
        EXPECT_EQ(frame->geometry().bottomLeft(), QPoint(offset.x(), window.client->height() - 1 - offset.y()));
        EXPECT_TRUE(window.client->rect().contains(frame->geometry()));
        // Sets the text of control 5 in dialog 1001 through a message. This shows that the dialog
        // is still found while it sits inside its frame.
        feed(makeTextMessage(qv::MSG_CTL_SET, "set inside", 5, 1001));
        auto* field = qobject_cast<QLineEdit*>(dialog->control(5));
        EXPECT_TRUE(waitFor([&] { return field->text() == "set inside"; }));
        dialog->reject();
    });
}

TEST_F(ConnectionUi, SystemMenuCloseEndsAConstrainedDialogAndReportsDialogClose) {
    options.constrain = true;
    window.frame->show();
    QPointer<QWidget> frame;
    runDialog(smallDialog(1001), 1001, [&](qv::TemplateDialog* dialog) {
        auto* held = qobject_cast<qv::DialogFrame*>(qv::visibleFrame(dialog));
        ASSERT_NE(held, nullptr);
        frame = held;
        // Triggers the "&Close" entry of the frame's own system menu, rather than rejecting the
        // dialog directly.
        for (QAction* action : held->systemMenu()->actions()) {
            if (action->text() == "&Close") action->trigger();
        }
    });
    EXPECT_TRUE(sentEvent(1001, "DIALOGCLOSE"));
    // Runs pending deferred deletions, so a frame that was scheduled for deletion with its dialog
    // is gone before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull()) << "the frame goes with its dialog";
}

TEST_F(ConnectionUi, ConstrainedOwnerIsBlockedWithItsFrameWhileItsDialogRuns) {
    options.constrain = true;
    window.frame->show();
    // A 10 ms timer waits until dialog 1002, fed with 1001 as its owner, is visible. The checked
    // flag makes the checks run only once.
    runDialog(smallDialog(1001), 1001, [&](qv::TemplateDialog* first) {
        QWidget* ownerFrame = qv::visibleFrame(first);
        bool checked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* second = qobject_cast<qv::TemplateDialog*>(qv::findDialog(1002, window.client));
            if (checked || second == nullptr || !second->isVisible()) return;
            checked = true;
            // While the owned dialog runs, the owner's frame must be disabled as a whole, and the
            // owned dialog's frame must stay enabled.
            EXPECT_FALSE(ownerFrame->isEnabled()) << "its title bar and system menu are blocked too";
            EXPECT_TRUE(qv::visibleFrame(second)->isEnabled());
            second->reject();
        });
        poll.start(10);
        feedDialog(smallDialog(1002), 1001);
        EXPECT_TRUE(waitFor([&] { return sentEvent(1002, "DIALOGCLOSE"); }, 10000));
        EXPECT_TRUE(checked);
        // Once the owned dialog has ended, both the owner's frame and the owner must be enabled
        // again.
        EXPECT_TRUE(ownerFrame->isEnabled());
        EXPECT_TRUE(first->isEnabled());
        first->reject();
    });
}

// Three requests are expected to fail, each with an ERROR event: a dialog declaring 66 children
// with 66 buttons, one with the unknown type "WIDGET", and one whose item holds a nested dialog
// item. MSG_DLG_SHOW without MSG_DLG_BEGIN must send nothing.
TEST_F(ConnectionUi, RefusedOrBrokenDialogsReportError) {
    std::vector<std::vector<uint8_t>> tooMany = {itemDefinition("66", "DIALOG", 1001, "Many", 0, 0, 200, 200)};
    for (int i = 1; i <= 66; ++i) tooMany.push_back(itemDefinition("0", "BUTTON", i, "B", 0, 0, 10, 10));
    feedDialog(tooMany);
    feedDialog({itemDefinition("0", "DIALOG", 1002, "T", 0, 0, 50, 50), itemDefinition("0", "WIDGET", 3, "T", 0, 0, 5, 5)});
    feed(makeEmptyMessage(qv::MSG_DLG_SHOW));  // no MSG_DLG_BEGIN: nothing
    feedDialog({itemDefinition("2", "DIALOG", 1003, "Owner", 0, 0, 200, 100),
                itemDefinition("1", "DIALOG", 1004, "Sub", 0, 0, 90, 50),
                itemDefinition("0", "BUTTON", 5, "OK", 0, 0, 40, 12)});
    EXPECT_TRUE(waitFor([&] { return sink.sent().size() >= 3; }));
    // Waits a further 50 ms after the first three messages, so that any late extra message would
    // show up in the exact comparison below.
    QTest::qWait(50);
    EXPECT_EQ(sink.sent(), (std::vector<Bytes>{eventBytes(1001, "ERROR"), eventBytes(1002, "ERROR"),
                                               eventBytes(1003, "ERROR")}));
    // The nested dialog 1004 must never have been created.
    EXPECT_EQ(qv::findDialog(1004, window.client), nullptr);
}

// A dialog dismissed while a later one runs disappears at once; its end is reported
// after the later one's.
TEST_F(ConnectionUi, NestedDialogsEndInsideOut) {
    runDialog(smallDialog(1001), 1001, [&](qv::TemplateDialog* first) {
        bool secondRan = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* second = qobject_cast<qv::TemplateDialog*>(qv::findDialog(1002, window.client));
            if (secondRan || second == nullptr || !second->isVisible()) return;
            secondRan = true;
            // Rejecting the first dialog while the second runs must hide it at once. Its
            // DIALOGCLOSE, however, must still be unsent 30 ms later.
            first->reject();
            EXPECT_FALSE(first->isVisible());
            QTest::qWait(30);
            EXPECT_FALSE(sentEvent(1001, "DIALOGCLOSE"));
            second->reject();
        });
        poll.start(10);
        feedDialog(smallDialog(1002));
        EXPECT_TRUE(waitFor([&] { return sentEvent(1002, "DIALOGCLOSE"); }, 10000));
        EXPECT_TRUE(secondRan);
    });
    // (The entry fields report their text as the focus moves between the dialogs.)
    std::vector<Bytes> dialogEvents;
    for (const Bytes& bytes : sink.sent()) {
        // Keeps only the messages whose payload starts with 'D', which are the DIALOGOPENING and
        // DIALOGCLOSE events. This drops the field text reports, which start with other letters.
        if (bytes.size() > 16 && bytes[16] == 'D') dialogEvents.push_back(bytes);
    }
    EXPECT_EQ(dialogEvents, (std::vector<Bytes>{eventBytes(1001, "DIALOGOPENING"), eventBytes(1002, "DIALOGOPENING"),
                                                eventBytes(1002, "DIALOGCLOSE"), eventBytes(1001, "DIALOGCLOSE")}));
}

TEST_F(ConnectionUi, OwnedDialogBelongsToItsOwner) {
    runDialog(smallDialog(1001), 1001, [&](qv::TemplateDialog* first) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* second = qobject_cast<qv::TemplateDialog*>(qv::findDialog(1002, window.client));
            if (second == nullptr || !second->isVisible()) return;
            // Stops the timer, so the ownership check and the reject run only once.
            poll.stop();
            EXPECT_EQ(second->parentWidget(), first);
            second->reject();
        });
        poll.start(10);
        feedDialog(smallDialog(1002), 1001);
        EXPECT_TRUE(waitFor([&] { return sentEvent(1002, "DIALOGCLOSE"); }, 10000));
        first->reject();
    });
}

TEST_F(ConnectionUi, ClosingAsksWhileEditorsRun) {
    // With one edit session counted as running, closing must first ask for confirmation.
    executor.activeEditSessions() = 1;
    whenMessageBoxShows([&](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Closing...");
        EXPECT_TRUE(static_cast<QMessageBox*>(box)->text().endsWith("Close anyway?"));
        EXPECT_EQ(static_cast<QMessageBox*>(box)->icon(), QMessageBox::Warning);
        clickButton(box, "No");
    });
    // Answering No makes closeConnection return false, sends nothing and leaves the window
    // running.
    EXPECT_FALSE(windowExecutor->closeConnection());
    EXPECT_TRUE(sink.sent().empty());
    EXPECT_EQ(window.ended, 0);

    whenMessageBoxShows([&](QWidget* box) { clickButton(box, "Yes"); });
    feed(makeEmptyMessage(qv::MSG_CLOSE));
    EXPECT_TRUE(waitFor([&] { return window.ended == 1; }));
    // The close that was answered Yes sends exactly one message: a 16-byte header with zero length
    // and no payload.
    EXPECT_EQ(sink.sent(), (std::vector<Bytes>{{0x31, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(ConnectionUi, ClosingWithoutEditorsNeedsNoAnswer) {
    // Without edit sessions, no box is shown, and the close sends the same single message.
    feed(makeEmptyMessage(qv::MSG_CLOSE));
    EXPECT_TRUE(waitFor([&] { return window.ended == 1; }));
    EXPECT_EQ(sink.sent(), (std::vector<Bytes>{{0x31, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(ConnectionUi, EditCommandsActOnTheLastFocusedEditControl) {
    std::vector<std::vector<uint8_t>> items = {itemDefinition("3", "DIALOG", 1001, "Edit", 0, 0, 160, 100),
                                               itemDefinition("0", "EDITBOX", 7, "\xFF", 5, 40, 150, 50),
                                               itemDefinition("0", "FIELD", 8, "field", 5, 20, 80, 10),
                                               itemDefinition("0", "BUTTON", 102, "Undo", 90, 5, 50, 12)};
    runDialog(items, 1001, [&](qv::TemplateDialog* dialog) {
        auto* edit = qobject_cast<QPlainTextEdit*>(dialog->control(7));
        // Clicking the edit box makes it the last focused edit control, and the edit commands act
        // on that control.
        QTest::mouseClick(edit->viewport(), Qt::LeftButton);
        EXPECT_EQ(windowExecutor->focusedEditControl(), edit);
        QTest::keyClicks(edit, "abc");
        edit->selectAll();
        // Cut empties the selected text, and paste then brings "abc" back.
        windowExecutor->runEditCommand(qv::CMD_CUT);
        EXPECT_TRUE(edit->toPlainText().isEmpty());
        windowExecutor->runEditCommand(qv::CMD_PASTE);
        EXPECT_EQ(edit->toPlainText(), "abc");
        // The push button with id 102 is the undo command, not a PUSHBUTTON event.
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(102)), Qt::LeftButton);
        // Button 102 works as undo: it takes back the paste and leaves the box empty.
        EXPECT_EQ(edit->toPlainText(), "");

        // An entry field cannot undo: the box says so.
        QTest::mouseClick(qobject_cast<QLineEdit*>(dialog->control(8)), Qt::LeftButton);
        bool boxShown = false;
        whenMessageBoxShows([&](QWidget* box) {
            boxShown = true;
            EXPECT_EQ(box->windowTitle(), "Editing Error");
            EXPECT_EQ(static_cast<QMessageBox*>(box)->text(), "Undo Failed!");
            EXPECT_EQ(static_cast<QMessageBox*>(box)->icon(), QMessageBox::Critical);
            clickButton(box, "OK");
        });
        // Undo now acts on the entry field focused last. The expected outcome is a Critical "Undo
        // Failed!" box rather than any change of text.
        windowExecutor->runEditCommand(qv::CMD_UNDO);
        EXPECT_TRUE(boxShown);
        dialog->reject();
    });
    // Button 102 must never have produced a PUSHBUTTON event for the client.
    for (const Bytes& bytes : sink.sent()) EXPECT_NE(bytes, eventBytes(102, "PUSHBUTTON"));
}

}  // namespace
}  // namespace qvtest
