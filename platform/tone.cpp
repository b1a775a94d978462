// tone(): the process-wide tone log, the optional log file and the desktop beep hook.
#include "tone.h"

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace qv {

namespace {

// A long-running program keeps only its latest tones.
constexpr size_t TONE_LOG_LIMIT = 1024;

struct ToneState {
    std::mutex lock;
    std::vector<Tone> log;
    std::function<void()> beepHook;
};

// Never destroyed: threads still running while the process exits may sound a tone.
ToneState& state() {
    static ToneState* const shared = new ToneState;
    return *shared;
}

// Appends "hz ms" to $QUORVANE_TONE_LOG in one write, so lines of several processes
// never mix.
void appendToLogFile(const Tone& t) {
    const char* file = std::getenv("QUORVANE_TONE_LOG");
    if (file == nullptr || *file == '\0') return;
    const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string line = std::to_string(t.hz) + " " + std::to_string(t.ms) + "\n";
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace

void tone(int hz, int ms) {
    const Tone played{hz, ms};
    std::function<void()> hook;
    {
        ToneState& s = state();
        std::lock_guard guard(s.lock);
        if (s.log.size() >= TONE_LOG_LIMIT) s.log.erase(s.log.begin());
        s.log.push_back(played);
        hook = s.beepHook;
    }
    appendToLogFile(played);
    if (hook) hook();
}

std::vector<Tone> toneLog() {
    ToneState& s = state();
    std::lock_guard guard(s.lock);
    return s.log;
}

void clearToneLog() {
    ToneState& s = state();
    std::lock_guard guard(s.lock);
    s.log.clear();
}

void setBeepHook(std::function<void()> hook) {
    ToneState& s = state();
    std::lock_guard guard(s.lock);
    s.beepHook = std::move(hook);
}

}  // namespace qv
