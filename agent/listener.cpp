// Starting and stopping one listener thread.
#include "listener.h"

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

}  // namespace qv
