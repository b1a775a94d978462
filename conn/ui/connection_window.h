// What the window-thread side of the executor needs from the connection's main window:
// the frame and client area, the Dialogs menu, and ending the connection. The qvconn
// main window implements it.
#pragma once
#include <QString>

#include <cstdint>

class QWidget;

namespace qv {

class ConnectionWindow {
public:
    virtual ~ConnectionWindow() = default;

    // The main window's frame (title, minimize, activate); null before it exists.
    virtual QWidget* frameWindow() = 0;
    // Its client area: it holds dialogs built with the Constrain option, and is the
    // second place where dialogs are looked up. May be null.
    virtual QWidget* clientArea() = 0;

    // The Dialogs menu: an entry with the dialog id as its command, appended at the end,
    // and removing the entry with that command (none: nothing changes).
    virtual void addDialogEntry(uint16_t dialogId, const QString& text) = 0;
    virtual void removeDialogEntry(uint16_t dialogId) = 0;

    // Called once MSG_CLOSE has been sent: lowers the service's session counter and ends
    // the window thread's message loop.
    virtual void endConnection() = 0;
};

}  // namespace qv
