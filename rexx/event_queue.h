// The hand-over points between a connection's receive thread and the REXX program's
// thread: the event queue (MSG_EVENT, MSG_CLOSE, MSG_LOST, oldest first) and the reply
// slot (the answer a waiting WinMsgBx collects). Both stay usable until the connection
// is released, so a caller that comes after the receive thread ended gets an answer
// instead of waiting for a thread that is gone.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "shared/message.h"

namespace qv::rexx {

class EventQueue {
public:
    enum class Taken {
        Entry,        // `out` holds the oldest queued message
        Ended,        // the receive thread ended and nothing is left
        NeverOpened,  // no receive thread was ever started: nothing will ever come
    };

    // Receive thread side.
    void markStarted();
    void append(Message message);
    void appendLast(Message message);  // append and markEnded at once
    void markEnded();  // no entry will follow
    bool hasEnded();   // true once markEnded was called (entries may remain)

    // REXX thread side: waits until an entry is queued or the receive thread ended.
    Taken take(Message& out);
    // REXX thread, before a connection is opened again (no receive thread runs):
    // forgets what the ended session left.
    void clear();

private:
    enum class Producer { NotStarted, Running, Ended };
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Message> entries_;
    Producer producer_ = Producer::NotStarted;
};

class ReplySlot {
public:
    // REXX thread, before it sends a request: forgets a reply nobody asked for.
    void clear();
    // Receive thread side.
    void put(std::string text);
    void markEnded();  // no reply will follow; a waiting caller gets none
    void markStarted();

    // Waits for the reply; empty when the receive thread ended without one.
    std::optional<std::string> wait();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<std::string> text_;
    bool ended_ = false;
};

}  // namespace qv::rexx
