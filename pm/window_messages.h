// Private window messages (0x1000 and up) posted to a window from any thread and
// delivered in posting order on the GUI thread, as custom QEvents whose type is the
// message number. Windows are found by name in a process-wide registry, so a thread
// can post before the window exists (postToWindow retries every 50 ms).
#pragma once
#include <QEvent>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pm/window_message.h"

namespace qv {

// The event that carries a WindowMessage; its type() is the message number.
class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(WindowMessage message);
    WindowMessage message;
};

// The message carried by `event`, or null when it is no window message.
WindowMessage* windowMessageOf(QEvent* event);

// Registers `window` under `name` (GUI thread); it is removed again when the object
// is destroyed or unregistered. A later registration under the same name replaces it.
void registerWindow(const std::string& name, QObject* window);
void unregisterWindow(const std::string& name);

// Posts once; false when no window has that name or the number is outside
// WM_USER..WM_USER_LAST. Safe from any thread.
bool postWindowMessage(const std::string& name, WindowMessage message);

// Posts, retrying every 50 ms while no window has that name, until `giveUpAfter` has
// passed (by default never). False only when it gave up or the number is invalid.
bool postToWindow(const std::string& name, WindowMessage message,
                  std::chrono::milliseconds giveUpAfter = std::chrono::milliseconds::max());

// A small receiver that hands every window message posted to it to `handler` on the
// GUI thread; give it a parent (the main window) and register it under a name.
class WindowMessageInbox : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(WindowMessage&)>;
    WindowMessageInbox(Handler handler, QObject* parent);

protected:
    void customEvent(QEvent* event) override;

private:
    Handler handler_;
};

}  // namespace qv
