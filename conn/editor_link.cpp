// Bounded waits on the editor pipe; see editor_link.h.
#include "conn/editor_link.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/deadline.h"

namespace qv {
namespace {

constexpr size_t DRAIN_PIECE = 4096;

}  // namespace

// The deadline is fixed once, so EINTR retries and wakes without events do not lengthen the total
// wait. poll ignores the negative descriptor of an EditorWatch field left at -1, so that entry
// never reports.
WaitOutcome waitForEditor(int fd, short events, const EditorWatch& watch, int timeoutMs) {
    const Deadline deadline = Deadline::after(timeoutMs);
    for (;;) {
        pollfd watched[3] = {{watch.stop, POLLIN, 0}, {fd, events, 0}, {watch.editorEnd, POLLIN, 0}};
        const int ready = ::poll(watched, 3, deadline.pollTimeout());
        if (ready < 0) {
            if (errno == EINTR) continue;
            return WaitOutcome::Failed;
        }
        if (watched[0].revents != 0) return WaitOutcome::Stopped;
        if (watched[1].revents != 0) return WaitOutcome::Ready;
        if (watched[2].revents != 0) return WaitOutcome::EditorEnded;
        // poll returned with nothing relevant: only a passed deadline ends the wait; otherwise it
        // polls again with the time left.
        if (deadline.passed()) return WaitOutcome::TimedOut;
    }
}

// An editor end or a failed wait returns the count so far, so a count below `size` means the
// connection ended. A read of 0 is end of data. EAGAIN is retried because the descriptor may be
// non-blocking.
ReadOutcome readFromEditor(int fd, uint8_t* bytes, size_t size, const EditorWatch& watch) {
    ReadOutcome outcome;
    while (outcome.count < size) {
        const WaitOutcome waited = waitForEditor(fd, POLLIN, watch, -1);
        if (waited == WaitOutcome::Stopped) {
            outcome.stopped = true;
            return outcome;
        }
        if (waited != WaitOutcome::Ready) return outcome;
        const ssize_t got = ::read(fd, bytes + outcome.count, size - outcome.count);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return outcome;
        outcome.count += size_t(got);
    }
    return outcome;
}

// A full piece means more may follow. Example: 5000 bytes arrive as 4096, then 904, and the call
// returns true. Exactly 4096 bytes take a second read that returns 0.
bool drainEditorConnection(int fd, const EditorWatch& watch) {
    uint8_t piece[DRAIN_PIECE];
    for (;;) {
        const ReadOutcome read = readFromEditor(fd, piece, sizeof piece, watch);
        if (read.stopped) return false;
        if (read.count < sizeof piece) return true;
    }
}

// Each chunk gets the full timeoutMs again. MSG_NOSIGNAL turns a closed peer into an error instead
// of SIGPIPE. MSG_DONTWAIT keeps send from blocking if the room reported by poll is gone.
bool writeToEditor(int fd, const uint8_t* bytes, size_t size, const EditorWatch& watch, int timeoutMs) {
    size_t done = 0;
    while (done < size) {
        if (waitForEditor(fd, POLLOUT, watch, timeoutMs) != WaitOutcome::Ready) return false;
        const ssize_t sent = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return false;
        done += size_t(sent);
    }
    return true;
}

}  // namespace qv
