// The close watcher thread.
#include "conn/attach_close_watcher.h"

#include "platform/event_semaphore.h"

namespace qv {

CloseWatcher::~CloseWatcher() { stop(); }

void CloseWatcher::start(uint32_t* closeEvent, std::function<void()> closeRequested) {
    closeEvent_ = closeEvent;
    stopping_ = false;
    thread_ = std::thread([this, closeRequested = std::move(closeRequested)] {
        EventSemaphore(closeEvent_).wait(WAIT_FOREVER);
        if (!stopping_.load() && closeRequested) closeRequested();
    });
}

void CloseWatcher::stop() {
    // Not joinable means the watcher never started or was already stopped, so the destructor's
    // stop() after detach() does nothing.
    if (!thread_.joinable()) return;
    // This is set before the post, so the thread woken by it skips closeRequested; a post by
    // anyone else finds it false and asks to close.
    stopping_ = true;
    EventSemaphore(closeEvent_).post();
    thread_.join();
}

}  // namespace qv
