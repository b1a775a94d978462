// Event queue and reply slot of a connection; see event_queue.h.
#include "rexx/event_queue.h"

namespace qv::rexx {

void EventQueue::markStarted() {
    std::lock_guard hold(lock_);
    producer_ = Producer::Running;
}

void EventQueue::append(Message message) {
    {
        std::lock_guard hold(lock_);
        entries_.push_back(std::move(message));
    }
    changed_.notify_all();
}

void EventQueue::appendLast(Message message) {
    {
        std::lock_guard hold(lock_);
        entries_.push_back(std::move(message));
        producer_ = Producer::Ended;
    }
    changed_.notify_all();
}

void EventQueue::markEnded() {
    {
        std::lock_guard hold(lock_);
        producer_ = Producer::Ended;
    }
    changed_.notify_all();
}

bool EventQueue::hasEnded() {
    std::lock_guard hold(lock_);
    return producer_ == Producer::Ended;
}

EventQueue::Taken EventQueue::take(Message& out) {
    std::unique_lock hold(lock_);
    // Answers at once, without waiting, when nothing is queued and no receive thread was ever
    // started; a queue whose producer is running waits instead.
    if (entries_.empty() && producer_ == Producer::NotStarted) return Taken::NeverOpened;
    changed_.wait(hold, [this] { return !entries_.empty() || producer_ == Producer::Ended; });
    // Entries queued before the end are all handed out first; Ended comes only once the queue is
    // empty.
    if (entries_.empty()) return Taken::Ended;
    out = std::move(entries_.front());
    entries_.pop_front();
    return Taken::Entry;
}

void EventQueue::clear() {
    std::lock_guard hold(lock_);
    entries_.clear();
    // Back to NotStarted, so take answers NeverOpened until the next markStarted.
    producer_ = Producer::NotStarted;
}

void ReplySlot::clear() {
    std::lock_guard hold(lock_);
    text_.reset();
}

void ReplySlot::put(std::string text) {
    {
        std::lock_guard hold(lock_);
        text_ = std::move(text);
    }
    changed_.notify_all();
}

void ReplySlot::markStarted() {
    std::lock_guard hold(lock_);
    // Undoes a previous session's markEnded, so wait blocks again for a reopened connection.
    ended_ = false;
}

void ReplySlot::markEnded() {
    {
        std::lock_guard hold(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

std::optional<std::string> ReplySlot::wait() {
    std::unique_lock hold(lock_);
    // The result is empty only when the slot ended with no text; a text put before the end still
    // comes back.
    changed_.wait(hold, [this] { return text_.has_value() || ended_; });
    std::optional<std::string> reply = std::move(text_);
    // A moved-from optional still holds a value, so it is reset to keep the next wait from
    // returning the emptied text.
    text_.reset();
    return reply;
}

}  // namespace qv::rexx
