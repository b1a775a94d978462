// The busy state: the application-wide wait pointer and a filter that swallows mouse
// button 1 while it lasts.
#include "pm/busy_pointer.h"

#include <QApplication>
#include <QMouseEvent>

namespace qv {

namespace {

class ButtonOneSwallower : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) return true;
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
