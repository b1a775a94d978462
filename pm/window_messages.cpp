// Posting private window messages across threads through a registry of named windows.
#include "pm/window_messages.h"

#include <QCoreApplication>

#include <map>
#include <mutex>
#include <thread>

namespace qv {

namespace {

std::mutex registryMutex;
std::map<std::string, QObject*>& registry() {
    static std::map<std::string, QObject*> windows;
    return windows;
}

bool validNumber(uint32_t number) { return number >= WM_USER && number <= WM_USER_LAST; }

// Posts `message` to the window registered as `name`, moving it out only on success.
// The lock is held while posting so that the window cannot be destroyed in between;
// postEvent itself is safe from any thread.
bool tryPost(const std::string& name, WindowMessage& message) {
    std::lock_guard lock(registryMutex);
    auto found = registry().find(name);
    if (found == registry().end()) return false;
    QCoreApplication::postEvent(found->second, new WindowMessageEvent(std::move(message)));
    return true;
}

}  // namespace

WindowMessageEvent::WindowMessageEvent(WindowMessage message)
    : QEvent(QEvent::Type(message.number)), message(std::move(message)) {}

WindowMessage* windowMessageOf(QEvent* event) {
    if (event == nullptr || !validNumber(int(event->type()))) return nullptr;
    auto* carrier = dynamic_cast<WindowMessageEvent*>(event);
    return carrier ? &carrier->message : nullptr;
}

void registerWindow(const std::string& name, QObject* window) {
    {
        std::lock_guard lock(registryMutex);
        registry()[name] = window;
    }
    // Removed before the object is gone; a window that replaced it under the name stays.
    QObject::connect(window, &QObject::destroyed, [name, window] {
        std::lock_guard lock(registryMutex);
        auto found = registry().find(name);
        if (found != registry().end() && found->second == window) registry().erase(found);
    });
}

void unregisterWindow(const std::string& name) {
    std::lock_guard lock(registryMutex);
    registry().erase(name);
}

bool postWindowMessage(const std::string& name, WindowMessage message) {
    return validNumber(message.number) && tryPost(name, message);
}

bool postToWindow(const std::string& name, WindowMessage message, std::chrono::milliseconds giveUpAfter) {
    if (!validNumber(message.number)) return false;
    const auto start = std::chrono::steady_clock::now();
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
    WindowMessage* message = windowMessageOf(event);
    if (message != nullptr && handler_) handler_(*message);
}

}  // namespace qv
