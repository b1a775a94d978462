// Delayed save outcomes; see editor_outcome_timer.h.
#include "conn/editor_outcome_timer.h"

#include <algorithm>

#include "platform/save_outcome.h"

namespace qv {

// Stopping here joins the thread before lock_ and the queue it uses are destroyed.
EditorOutcomeTimer::~EditorOutcomeTimer() { stop(); }

// The thread starts on the first schedule and under the lock, so only one is ever made. The notify
// lets run shorten its wait when the new entry is due earlier.
void EditorOutcomeTimer::schedule(const std::string& pipeName, uint32_t message, uint32_t saveNumber,
                                  std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) return;
    due_.push_back({std::chrono::steady_clock::now() + delay, pipeName, message, saveNumber});
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
}

// The thread is joined outside the lock, because run needs the lock to see stopping_.
void EditorOutcomeTimer::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        due_.clear();
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void EditorOutcomeTimer::run() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        if (due_.empty()) {
            changed_.wait(hold);
            continue;
        }
        // due_ is kept unordered, so each pass searches for the earliest entry.
        const auto first = std::min_element(due_.begin(), due_.end(),
                                            [](const Due& a, const Due& b) { return a.at < b.at; });
        if (std::chrono::steady_clock::now() < first->at) {
            changed_.wait_until(hold, first->at);
            continue;
        }
        // The entry is copied and erased before unlocking, because schedule may push_back and
        // invalidate `first`. Sending without the lock keeps schedule and stop from waiting on it.
        const Due sending = *first;
        due_.erase(first);
        hold.unlock();
        sendSaveOutcome(sending.pipeName, sending.message, sending.saveNumber);
        hold.lock();
    }
}

}  // namespace qv
