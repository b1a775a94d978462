// The keyboard focus guard; see focus_guard.h.
#include "pm/focus_guard.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

#include <xcb/xcb.h>

namespace qv {

namespace {

// The X connection of the application, when it runs on X.
xcb_connection_t* x11Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// The X window that has the keyboard now (none when it cannot be told).
xcb_window_t x11FocusWindow(xcb_connection_t* connection) {
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (reply == nullptr) return XCB_NONE;
    const xcb_window_t focus = reply->focus;
    free(reply);
    return focus;
}

// Decides, as each top-level window is about to be shown, whether it may take the
// keyboard. Shown while this program is inactive, it appears without activation; a
// modal window, which the X platform activates on mapping whatever it is asked, gives
// the keyboard straight back to the window that had it. Whatever the user activates
// later keeps the keyboard.
class FocusGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (widget->isWindow()) {
                const bool inactive = QApplication::activeWindow() == nullptr;
                widget->setAttribute(Qt::WA_ShowWithoutActivating, inactive);
                // Only a modal window is activated by the platform itself; any other
                // activation comes from the user.
                if (inactive && widget->isModal()) rememberFocus(widget);
            }
            break;
        case QEvent::WindowActivate:
            if (widget->isWindow()) giveFocusBack(widget);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Hide:
            // The user works in the window now (or it is gone): it keeps what it gets.
            widget->window()->setProperty(FOCUS_OWNER, QVariant());
            break;
        default: break;
        }
        return false;
    }

private:
    static constexpr const char* FOCUS_OWNER = "qv_focus_owner";
    static constexpr const char* SHOWN_AT = "qv_shown_at";
    static constexpr qint64 MAPPING_MOMENT_MS = 2000;

    static void rememberFocus(QWidget* widget) {
        xcb_connection_t* connection = x11Connection();
        if (connection == nullptr) return;
        const xcb_window_t focus = x11FocusWindow(connection);
        if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return;
        widget->setProperty(FOCUS_OWNER, QVariant::fromValue(quint32(focus)));
        widget->setProperty(SHOWN_AT, QVariant::fromValue(QDateTime::currentMSecsSinceEpoch()));
    }

    // The platform activates a modal window as it maps it, just after the show: the
    // first activation within that moment goes back; a later one is the user's.
    static void giveFocusBack(QWidget* widget) {
        const QVariant owner = widget->property(FOCUS_OWNER);
        if (!owner.isValid()) return;
        widget->setProperty(FOCUS_OWNER, QVariant());
        if (QDateTime::currentMSecsSinceEpoch() - widget->property(SHOWN_AT).toLongLong() > MAPPING_MOMENT_MS) return;
        xcb_connection_t* connection = x11Connection();
        if (connection == nullptr) return;
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(owner.value<quint32>()),
                            XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
};

}  // namespace

void guardKeyboardFocus() {
    // The guard lives as long as the application that it filters for.
    static QPointer<QObject> installed;
    if (qApp == nullptr || !installed.isNull()) return;
    installed = new FocusGuard(qApp);
    qApp->installEventFilter(installed);
}

void raiseWindow(QWidget* window) {
    window->raise();
    if (QApplication::activeWindow() != nullptr) window->activateWindow();
}

}  // namespace qv
