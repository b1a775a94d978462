// Save outcomes that go to an editor later (SAVE_CLOSE a second after SAVE_DONE), sent
// from a small thread of their own so that the receiving thread never waits for them.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class EditorOutcomeTimer {
public:
    EditorOutcomeTimer() = default;
    ~EditorOutcomeTimer();  // stop()
    EditorOutcomeTimer(const EditorOutcomeTimer&) = delete;
    EditorOutcomeTimer& operator=(const EditorOutcomeTimer&) = delete;

    // Sends `message` for save `saveNumber` to the editor of `pipeName` after `delay`;
    // an editor that has gone by then is not told. Nothing is scheduled once stopped.
    void schedule(const std::string& pipeName, uint32_t message, uint32_t saveNumber,
                  std::chrono::milliseconds delay);
    // Drops what is still due and ends the thread.
    void stop();

private:
    struct Due {
        std::chrono::steady_clock::time_point at;
        std::string pipeName;
        uint32_t message;
        uint32_t saveNumber;
    };
    void run();

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Due> due_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qv
