// Posting private window messages across threads through a registry of named windows.
#include "pm/window_messages.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace qv {

namespace {

// Guards every access to the registry, including the whole of tryPost.
std::mutex registryMutex;
std::map<std::string, QObject*>& registry() {
    static std::map<std::string, QObject*> windows;
    return windows;
}

// Inclusive: 0x1000 through 0xFFFF.
bool validNumber(uint32_t number) { return number >= WM_USER && number <= WM_USER_LAST; }

// Posts `message` to the window registered as `name`, moving it out only on success.
// The lock is held while posting so that the window cannot be destroyed in between;
// postEvent itself is safe from any thread.
bool tryPost(const std::string& name, WindowMessage& message, PostedMessageLimit* limit = nullptr) {
    std::lock_guard lock(registryMutex);
    auto found = registry().find(name);
    if (found == registry().end()) return false;
    // The message is moved only here, after the name was found; on failure the caller still holds
    // it, which lets postToWindow retry the same message.
    QCoreApplication::postEvent(found->second, new WindowMessageEvent(std::move(message), limit));
    return true;
}

bool onGuiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    // False before a QCoreApplication exists, so acquire then waits like any posting thread.
    return application != nullptr && QThread::currentThread() == application->thread();
}

}  // namespace

PostedMessageLimit::PostedMessageLimit(size_t messages, size_t bytes) : maxMessages_(messages), maxBytes_(bytes) {}

bool PostedMessageLimit::acquire(size_t bytes) {
    std::unique_lock hold(lock_);
    // The GUI thread takes events off the queue, so a wait here could never end; it counts its
    // message in even beyond the bounds.
    if (!onGuiThread()) {
        room_.wait(hold, [&] {
            // An empty queue admits any size, so a message bigger than the whole bound passes
            // alone. Example with 4 messages and 1000 bytes: with one 600-byte message pending, a
            // 500-byte one waits; with none pending, a 5000-byte one passes.
            return stopped_ || messages_ == 0 || (messages_ < maxMessages_ && bytes_ + bytes <= maxBytes_);
        });
    }
    if (stopped_) return false;
    ++messages_;
    bytes_ += bytes;
    return true;
}

void PostedMessageLimit::release(size_t bytes) {
    std::lock_guard hold(lock_);
    if (messages_ > 0) --messages_;
    // Clamped at zero instead of wrapping when more is released than was counted.
    bytes_ -= std::min(bytes_, bytes);
    room_.notify_all();
}

void PostedMessageLimit::stop() {
    std::lock_guard hold(lock_);
    stopped_ = true;
    room_.notify_all();
}

bool PostedMessageLimit::stopped() {
    std::lock_guard hold(lock_);
    return stopped_;
}

size_t PostedMessageLimit::pendingMessages() {
    std::lock_guard hold(lock_);
    return messages_;
}

size_t postedBytes(const WindowMessage& message) { return message.buffer1.size() + message.buffer2.size(); }

WindowMessageEvent::WindowMessageEvent(WindowMessage message, PostedMessageLimit* limit)
    : QEvent(QEvent::Type(message.number)), message(std::move(message)), limit_(limit), bytes_(postedBytes(this->message)) {}

// An event destroyed without ever being delivered still gives back its share; releaseLimit clears
// limit_, so a second call does nothing.
WindowMessageEvent::~WindowMessageEvent() { releaseLimit(); }

void WindowMessageEvent::releaseLimit() {
    if (limit_ != nullptr) limit_->release(bytes_);
    limit_ = nullptr;
}

WindowMessage* windowMessageOf(QEvent* event) {
    // Checks the number range first, so other custom events are ruled out before the dynamic_cast.
    if (event == nullptr || !validNumber(int(event->type()))) return nullptr;
    auto* carrier = dynamic_cast<WindowMessageEvent*>(event);
    return carrier ? &carrier->message : nullptr;
}

void registerWindow(const std::string& name, QObject* window) {
    {
        std::lock_guard lock(registryMutex);
        // operator[] replaces any window already under this name.
        registry()[name] = window;
    }
    // Removed before the object is gone; a window that replaced it under the name stays.
    QObject::connect(window, &QObject::destroyed, [name, window] {
        std::lock_guard lock(registryMutex);
        auto found = registry().find(name);
        if (found != registry().end() && found->second == window) registry().erase(found);
    });
}

// Removes whatever is under the name, even a window other than the caller's.
void unregisterWindow(const std::string& name) {
    std::lock_guard lock(registryMutex);
    registry().erase(name);
}

bool postWindowMessage(const std::string& name, WindowMessage message) {
    return validNumber(message.number) && tryPost(name, message);
}

bool tryPostWindowMessage(const std::string& name, WindowMessage& message, PostedMessageLimit& limit) {
    return validNumber(message.number) && tryPost(name, message, &limit);
}

bool postToWindow(const std::string& name, WindowMessage message, std::chrono::milliseconds giveUpAfter) {
    if (!validNumber(message.number)) return false;
    const auto start = std::chrono::steady_clock::now();
    // With the default giveUpAfter, waited never reaches it, so this retries until a window with
    // that name exists.
    while (!tryPost(name, message)) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (waited >= giveUpAfter) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

WindowMessageInbox::WindowMessageInbox(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

void WindowMessageInbox::customEvent(QEvent* event) {
    // Taken off the queue: its room is free again, even while its handler runs a
    // dialog's loop that takes further messages.
    if (auto* carrier = dynamic_cast<WindowMessageEvent*>(event)) carrier->releaseLimit();
    WindowMessage* message = windowMessageOf(event);
    // The handler receives the message by reference and may take its buffers.
    if (message != nullptr && handler_) handler_(*message);
}

}  // namespace qv
