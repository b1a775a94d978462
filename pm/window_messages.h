// Private window messages (0x1000 and up) posted to a window from any thread and
// delivered in posting order on the GUI thread, as custom QEvents whose type is the
// message number. Windows are found by name in a process-wide registry, so a thread
// can post before the window exists (postToWindow retries every 50 ms).
#pragma once
#include <QEvent>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pm/window_message.h"

namespace qv {

// Bounds the messages (count and buffer bytes) that are posted but not yet taken by the
// window thread. A posting thread waits for room; the window thread itself never waits
// (it would wait for itself). A message larger than the whole bound passes alone.
class PostedMessageLimit {
public:
    PostedMessageLimit(size_t messages, size_t bytes);
    // Waits until a message of `bytes` fits, or until stop(); false after stop().
    bool acquire(size_t bytes);
    void release(size_t bytes);
    // The window thread is gone: waiting posters return and later ones give up.
    void stop();
    bool stopped();
    size_t pendingMessages();

private:
    const size_t maxMessages_;
    const size_t maxBytes_;
    std::mutex lock_;
    std::condition_variable room_;
    size_t messages_ = 0;
    size_t bytes_ = 0;
    bool stopped_ = false;
};

// The bytes a message's buffers count against a limit.
size_t postedBytes(const WindowMessage& message);

// The event that carries a WindowMessage; its type() is the message number. Its share
// of a limit is given back when the window thread takes it, or when it is dropped.
class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(WindowMessage message, PostedMessageLimit* limit = nullptr);
    ~WindowMessageEvent() override;
    void releaseLimit();
    WindowMessage message;

private:
    PostedMessageLimit* limit_;
    size_t bytes_;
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
// The same, counted against `limit` (already acquired by the caller); the message is
// moved out only when it was posted.
bool tryPostWindowMessage(const std::string& name, WindowMessage& message, PostedMessageLimit& limit);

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
