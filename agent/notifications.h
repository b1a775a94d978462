// NotificationGate: how listener, child-watcher and service threads tell the main
// window that something happened (AGM_* messages, with a text for AGM_SHOW_ERROR).
// The gate is shared by every thread that may still notify; closing it at shut-down
// makes later notifications do nothing, so a watcher of a qvconn that outlives the
// window never reaches a destroyed receiver.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qv {

using NotifyFn = std::function<void(uint32_t message, const std::string& text)>;

class NotificationGate {
public:
    explicit NotificationGate(NotifyFn deliver) : deliver_(std::move(deliver)) {}

    void notify(uint32_t message, const std::string& text = {}) {
        std::lock_guard hold(lock_);
        if (deliver_) deliver_(message, text);
    }
    // After close() returns no notification is delivered any more.
    void close() {
        std::lock_guard hold(lock_);
        deliver_ = nullptr;
    }

private:
    std::mutex lock_;
    NotifyFn deliver_;
};

using NotificationGatePtr = std::shared_ptr<NotificationGate>;

}  // namespace qv
