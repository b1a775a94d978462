// Listener: the thread of one running service and what it shares with the service
// thread: its running flag (1 while it runs; it clears the flag itself when it ends on
// an error) and its stop signal. Starting sets the flag before the thread exists, so a
// listener that fails at once can never leave it set; stopping raises the signal,
// joins the thread and clears the flag. Each service's listener body is a function
// run on that thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "agent/notifications.h"
#include "agent/stop_signal.h"
#include "platform/result.h"

namespace qv {

// How long a listener waits before it tries again when the heap has no room for a block.
inline constexpr int HEAP_FULL_PAUSE_MS = 1000;

class Listener {
public:
    using Body = std::function<void(const StopSignal& stop)>;

    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() { stop(); }

    // Starts `body` on a new thread unless one runs; the body returns when it ends.
    Status start(Body body);
    // Ends the thread wherever it waits and clears the running flag. Harmless when stopped.
    void stop();
    bool running() const { return running_.load() != 0; }
    // For the body: marks the service stopped as the thread ends on its own.
    void markStopped() { running_.store(0); }

private:
    std::atomic<uint16_t> running_{0};
    StopSignal stop_;
    std::thread thread_;
};

// How a TCP/IP or APPC listener ends on a failure: a 60 Hz tone, its running flag
// cleared, `message` (unless empty) shown through AGM_SHOW_ERROR, AGM_STATUS_CHANGED.
void endOnFailure(Listener& listener, const NotificationGatePtr& notifications, const std::string& message = {});

}  // namespace qv
