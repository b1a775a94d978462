// tone(hz, ms): a short beep of fixed pitch and length. It asks the desktop for a beep
// (through a hook a GUI program installs) and records every tone in a process-wide
// log; when $QUORVANE_TONE_LOG names a file, "hz ms" lines are appended to it.
// It returns at once: nothing waits for the length of the tone.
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

// Every tone of this process so far (the latest 1024), oldest first.
std::vector<Tone> toneLog();
void clearToneLog();

// Installed by a GUI program so that tone() also beeps on the desktop. The hook runs on
// the thread that called tone(), which may be any thread.
void setBeepHook(std::function<void()> hook);

}  // namespace qv
