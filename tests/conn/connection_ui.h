// Test fixture for the window-thread side of the connection program: a stand-in main
// window, the executor fed with client messages as wire bytes, outgoing messages
// captured as bytes, and a driver that acts inside a dialog's modal loop with bounded
// waits.
#pragma once
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conn/executor.h"
#include "conn/ui/window_executor.h"
#include "pm/controls.h"
#include "pm/template_dialog.h"
#include "shared/message_codes.h"
#include "shared/payload_fields.h"
#include "wire_capture.h"

namespace qvtest {

// The main window as the window executor sees it; records what is done to it.
class StandInWindow : public qv::ConnectionWindow {
public:
    StandInWindow() : frame(new QWidget), client(new QWidget(frame.get())) {
        frame->resize(500, 200);
        client->setGeometry(0, 20, 500, 180);
    }
    QWidget* frameWindow() override { return frame.get(); }
    QWidget* clientArea() override { return client; }
    void addDialogEntry(uint16_t dialogId, const QString& text) override {
        menu.push_back("add " + std::to_string(dialogId) + " " + text.toStdString());
    }
    void removeDialogEntry(uint16_t dialogId) override { menu.push_back("drop " + std::to_string(dialogId)); }
    void endConnection() override { ++ended; }

    std::unique_ptr<QWidget> frame;
    QWidget* client;
    std::vector<std::string> menu;
    int ended = 0;
};

// One item definition of nine fields.
inline std::vector<uint8_t> itemDefinition(const std::string& children, const std::string& type, int id,
                                           const std::string& data, int x, int y, int w, int h,
                                           const std::string& status = "") {
    return qv::buildFields({children, type, std::to_string(id), data, std::to_string(x), std::to_string(y),
                            std::to_string(w), std::to_string(h), status});
}

// Processes events until `done` is true or `ms` have passed; false on time-out.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

class ConnectionUi : public testing::Test {
protected:
    ConnectionUi() {
        windowExecutor = new qv::WindowExecutor(window, sink, options, executor.activeEditSessions(),
                                                window.frame.get());
    }
    ~ConnectionUi() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(w) != nullptr) w->deleteLater();
        }
        QCoreApplication::processEvents();
    }

    // Hands a client message to the executor as the receiving thread would.
    void feed(const qv::Message& message) { executor.executeMessage(receivedMessage(wireBytes(message))); }

    void feedDialog(const std::vector<std::vector<uint8_t>>& items, uint16_t owner = 0) {
        feed(qv::makeEmptyMessage(qv::MSG_DLG_BEGIN));
        for (const auto& item : items) feed(qv::makeBytesMessage(qv::MSG_DLG_ITEM, item));
        feed(qv::makeEmptyMessage(qv::MSG_DLG_SHOW, owner));
    }

    bool sentEvent(uint16_t id, const std::string& text) {
        const Bytes wanted = eventBytes(id, text);
        for (const Bytes& bytes : sink.sent()) {
            if (bytes == wanted) return true;
        }
        return false;
    }

    // Shows the dialog of `items`; once it runs (inside its modal loop) `script` acts on
    // it and should end by dismissing it. Returns when "DIALOGCLOSE" has been sent; a
    // watchdog dismisses every dialog after 20 s so that the test always ends.
    void runDialog(const std::vector<std::vector<uint8_t>>& items, uint16_t dialogId,
                   const std::function<void(qv::TemplateDialog*)>& script, uint16_t owner = 0) {
        bool started = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (started) return;
            auto* dialog = qobject_cast<qv::TemplateDialog*>(qv::findDialog(dialogId, window.client));
            if (dialog == nullptr || !dialog->isVisible()) return;
            started = true;
            QApplication::setActiveWindow(dialog->window());
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog->window(), 2000));
            script(dialog);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "watchdog: a dialog was still open";
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
        });
        poll.start();
        watchdog.start(20000);
        feedDialog(items, owner);
        EXPECT_TRUE(waitFor([&] { return sentEvent(dialogId, "DIALOGCLOSE") || sentEvent(dialogId, "ERROR"); },
                            25000));
        EXPECT_TRUE(started);
    }

    // Runs `onBox` on the next message box once it is the active modal widget (bounded),
    // from inside its modal loop.
    static void whenMessageBoxShows(const std::function<void(QWidget*)>& onBox) {
        auto* poll = new QTimer;
        auto remaining = std::make_shared<int>(500);
        QObject::connect(poll, &QTimer::timeout, [poll, remaining, onBox] {
            QWidget* box = QApplication::activeModalWidget();
            if (box != nullptr && box->inherits("QMessageBox")) {
                poll->stop();
                poll->deleteLater();
                onBox(box);
            } else if (--*remaining == 0) {
                ADD_FAILURE() << "no message box appeared";
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(10);
    }

    StandInWindow window;
    CapturingSink sink;
    qv::DialogOptions options;
    qv::WindowMessagePoster poster;
    qv::Executor executor{poster, sink, options};
    qv::WindowExecutor* windowExecutor;  // owned by the stand-in frame
};

}  // namespace qvtest
