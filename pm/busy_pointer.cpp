// The busy state: the application-wide wait pointer and a filter that swallows mouse
// button 1 in the main window and the built dialogs while it lasts.
#include "pm/busy_pointer.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>

#include "pm/controls.h"

namespace qv {

namespace {

// The windows the busy state covers: the main window (with the dialogs it holds) and
// the dialogs built from templates. Message boxes and the program's own dialogs stay
// usable, so that a question can still be answered with the mouse.
bool coveredByBusy(QObject* watched) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    const QWidget* window = widget->window();
    return qobject_cast<const QMainWindow*>(window) != nullptr || controlKind(window) == ControlKind::Frame;
}

class ButtonOneSwallower : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && coveredByBusy(watched)) return true;
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Owned by the application object, so it goes with it.
ButtonOneSwallower* swallower = nullptr;

}  // namespace

void setBusy(bool busy) {
    if (busy == isBusy() || qApp == nullptr) return;
    if (busy) {
        swallower = new ButtonOneSwallower;
        swallower->setParent(qApp);
        qApp->installEventFilter(swallower);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        delete swallower;
        swallower = nullptr;
        QApplication::restoreOverrideCursor();
    }
}

bool isBusy() { return swallower != nullptr; }

}  // namespace qv
