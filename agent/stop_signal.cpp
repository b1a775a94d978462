// The eventfd behind StopSignal and the waits that watch it.
#include "stop_signal.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>

namespace qv {

Status StopSignal::create() {
    // Replaces any earlier eventfd, so each Listener::start begins with an unraised signal.
    // Non-blocking, so raise() never waits.
    fd_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd_) return Status::fromErrno("cannot create a stop signal");
    return Status::success();
}

void StopSignal::raise() {
    const eventfd_t one = 1;
    (void)eventfd_write(fd_.get(), one);
}

bool StopSignal::raised() const {
    pollfd watched{fd_.get(), POLLIN, 0};
    // A zero timeout makes this a check, not a wait.
    return poll(&watched, 1, 0) > 0;
}

WaitResult waitForDescriptor(int fd, short events, const StopSignal& stop, int timeoutMs) {
    // The deadline is fixed once, so retries after EINTR do not lengthen the total wait. A
    // negative timeoutMs waits without limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            waitMs = int(std::max<long long>(0, left.count()));
        }
        pollfd watched[2] = {{stop.fd(), POLLIN, 0}, {fd, events, 0}};
        // With fd below 0 only the stop signal is watched, which turns this into a plain sleep.
        const int ready = poll(watched, fd >= 0 ? 2 : 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        // The stop is checked first, so a stop wins even when fd is ready too.
        if (watched[0].revents != 0) return WaitResult::Stopped;
        if (ready == 0) return WaitResult::TimedOut;
        return WaitResult::Ready;
    }
}

// Returns false only on a stop; a failed poll also returns true.
bool sleepUnlessStopped(const StopSignal& stop, int ms) { return waitForDescriptor(-1, 0, stop, ms) != WaitResult::Stopped; }

}  // namespace qv
