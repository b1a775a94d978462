// The desktop beep behind tone(), queued to the window thread.
#include "pm/desktop_beep.h"

#include <QApplication>
#include <QMetaObject>

#include "platform/tone.h"

namespace qv {

void installDesktopBeep() {
    setBeepHook([] { QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection); });
}

void removeDesktopBeep() { setBeepHook(nullptr); }

}  // namespace qv
