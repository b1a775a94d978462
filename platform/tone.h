// tone(hz, ms): a short beep of fixed pitch and length. It asks the desktop for a beep
// (through a hook a GUI program installs) and records every tone in a process-wide
// log; when $QUORVANE_TONE_LOG names a file, "hz ms" lines are appended to it.
#pragma once
#include <functional>
#include <vector>

namespace qv {

struct Tone {
    int hz;
    int ms;
    bool operator==(const Tone&) const = default;
};

void tone(int hz, int ms);

// Every tone of this process so far, oldest first.
std::vector<Tone> toneLog();
void clearToneLog();

// Installed by a GUI program so that tone() also beeps on the desktop.
void setBeepHook(std::function<void()> hook);

}  // namespace qv
