// Helpers for the editor window's in-process tests; see ui_test_support.h.
#include "ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "editor/document.h"

namespace qvtest {

// Both fills must happen before a view or window is built on the session, which is why both
// constructors call this first; the document is marked ready only after its lines are in.
void fillSession(qv::EditorSession& session, const std::vector<std::string>& lines) {
    fillDocument(*session.document, session.view, lines);
    session.view.documentReady = true;
}

// The steps run in order: fill, show, activate and focus (including the application's active
// window, so synthesized key clicks reach the view), wait up to 2000 ms for exposure, then place
// the cursor and empty the repaint log so a test sees only repaints caused by its own keys.
ShownView::ShownView(const std::vector<std::string>& lines) {
    fillSession(session, lines);
    view = std::make_unique<qv::EditorView>(session);
    view->show();
    view->activateWindow();
    view->setFocus();
    QApplication::setActiveWindow(view.get());
    // A view that is never exposed only records a failure; the constructor still finishes.
    if (!QTest::qWaitForWindowExposed(view.get(), 2000)) ADD_FAILURE() << "the view was not shown";
    view->showNewDocument();
    view->clearRepaintLog();
}

ShownWindow::ShownWindow(const std::vector<std::string>& lines) {
    fillSession(session, lines);
    window = std::make_unique<qv::EditorWindow>(session);
    window->show();
    QApplication::setActiveWindow(window.get());
    // This waits for activation rather than exposure, and it also only records a failure on
    // timeout.
    if (!QTest::qWaitForWindowActive(window.get(), 2000)) ADD_FAILURE() << "the window was not shown";
}

QAction* ShownWindow::item(QMenu* menu, const QString& text) const { return menuItem(menu, text); }

void ShownWindow::choose(QMenu* menu, const QString& text) { chooseMenuItem(menu, text); }

// The timer has no parent and deletes itself through deleteLater in end; the lambdas hold copies
// of everything, so polling outlives this call.
std::shared_ptr<const bool> whenModalShown(std::function<void(QWidget*)> action, int timeoutMs) {
    auto* poll = new QTimer;
    auto ended = std::make_shared<bool>(false);
    const QDeadlineTimer deadline(timeoutMs);
    const auto end = [poll, ended] {
        poll->stop();
        poll->deleteLater();
        *ended = true;
    };
    QObject::connect(poll, &QTimer::timeout, [end, deadline, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr) {
            // Ending before running the action keeps the poll from firing again and acting twice
            // if the action runs the event loop.
            end();
            action(modal);
            return;
        }
        // On timeout the flag still turns true, but the action never runs.
        if (deadline.hasExpired()) end();
    });
    poll->start(10);
    return ended;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

// `box` is held by reference, so the caller's string must outlive the poll. A modal that is not a
// QMessageBox ends the poll unanswered, and so does a box with no button whose text equals
// `answer`.
std::shared_ptr<const bool> answerMessageBox(std::string& box, const QString& answer, int timeoutMs) {
    return whenModalShown(
        [&box, answer](QWidget* modal) {
            auto* shown = qobject_cast<QMessageBox*>(modal);
            if (shown == nullptr) return;
            box = (shown->windowTitle() + "|" + shown->text()).toStdString();
            for (QAbstractButton* button : shown->buttons())
                if (button->text() == answer) button->click();
        },
        timeoutMs);
}

QAction* menuItem(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Emitting aboutToShow first lets the menu's handlers update the items as a real opening would;
// sending the posted meta-calls afterwards runs a queued command before this returns.
void chooseMenuItem(QMenu* menu, const QString& text) {
    emit menu->aboutToShow();
    if (QAction* action = menuItem(menu, text)) action->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

}  // namespace qvtest
