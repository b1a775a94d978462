// Starting and stopping one listener thread, and its end on a failure.
#include "listener.h"

#include "agent/agent_messages.h"
#include "platform/tone.h"

namespace qv {

Status Listener::start(Body body) {
    if (running()) return Status::success();
    // A thread that ended by itself is still to be joined.
    if (thread_.joinable()) thread_.join();
    if (Status made = stop_.create(); !made.ok()) return made;
    running_.store(1);
    thread_ = std::thread([this, body = std::move(body)] { body(stop_); });
    return Status::success();
}

void Listener::stop() {
    if (thread_.joinable()) {
        stop_.raise();
        thread_.join();
    }
    running_.store(0);
}

void endOnFailure(Listener& listener, const NotificationGatePtr& notifications, const std::string& message) {
    tone(FAILURE_TONE_HZ, TONE_MS);
    listener.markStopped();
    if (!notifications) return;
    if (!message.empty()) notifications->notify(AGM_SHOW_ERROR, message);
    notifications->notify(AGM_STATUS_CHANGED);
}

}  // namespace qv
