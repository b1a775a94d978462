// End signals (SIGTERM, SIGINT, SIGHUP) handled on the window thread: the signal handler
// only writes a byte to a socket, and the window thread, seeing it, runs the program's
// own way of ending, so a program that is told to stop cleans up as when its user closes it.
#pragma once
#include <functional>

namespace qv {

// Calls `onEnd` on the window thread for each end signal. Needs the QApplication;
// false when the signal socket cannot be made (the signals then keep their defaults).
bool callOnEndSignals(std::function<void()> onEnd);

}  // namespace qv
