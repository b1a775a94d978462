// Helpers for the editor window's in-process tests; see ui_test_support.h.
#include "ui_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "editor/document.h"

namespace qvtest {

void fillSession(qv::EditorSession& session, const std::vector<std::string>& lines) {
    fillDocument(*session.document, session.view, lines);
    session.view.documentReady = true;
}

ShownView::ShownView(const std::vector<std::string>& lines) {
    fillSession(session, lines);
    view = std::make_unique<qv::EditorView>(session);
    view->show();
    view->activateWindow();
    view->setFocus();
    QApplication::setActiveWindow(view.get());
    if (!QTest::qWaitForWindowExposed(view.get(), 2000)) ADD_FAILURE() << "the view was not shown";
    view->showNewDocument();
    view->clearRepaintLog();
}

void whenModalShown(std::function<void(QWidget*)> action, int timeoutMs) {
    auto* poll = new QTimer;
    auto left = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(poll, &QTimer::timeout, [poll, left, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr) {
            poll->stop();
            poll->deleteLater();
            action(modal);
            return;
        }
        if (--*left <= 0) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

}  // namespace qvtest
