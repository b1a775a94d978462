// StopSignal: tells a listener thread to end wherever it waits. It is an eventfd that
// every blocking wait of a listener polls beside its own descriptor, so a stop wakes
// a wait for a client, an accept, a read or the wait for qvconn at once.
#pragma once
#include "platform/result.h"
#include "platform/unique_fd.h"

namespace qv {

class StopSignal {
public:
    Status create();
    void raise();  // from any thread
    bool raised() const;
    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
};

enum class WaitResult { Ready, Stopped, TimedOut, Failed };

// Waits until `fd` has `events` (poll flags), the stop signal is raised or `timeoutMs`
// passes (negative: no limit).
WaitResult waitForDescriptor(int fd, short events, const StopSignal& stop, int timeoutMs = -1);

// Sleeps `ms` unless the stop signal is raised first; returns false when stopped.
bool sleepUnlessStopped(const StopSignal& stop, int ms);

}  // namespace qv
