// The close watcher: a thread that waits on the block's closeEvent and, when someone
// posts it, asks the program to close as its Close command does. No Qt.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace qv {

class CloseWatcher {
public:
    CloseWatcher() = default;
    ~CloseWatcher();  // stop()
    CloseWatcher(const CloseWatcher&) = delete;
    CloseWatcher& operator=(const CloseWatcher&) = delete;

    // Waits without limit on the event word `closeEvent`; calls `closeRequested` once,
    // on the watcher's thread, when it is posted. The thread then ends.
    void start(uint32_t* closeEvent, std::function<void()> closeRequested);
    // Ends the wait without calling closeRequested and joins. The connection is ending
    // and the block goes back to the heap, so the word is posted to wake the thread.
    void stop();

private:
    uint32_t* closeEvent_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace qv
