// Named pipes over Unix-domain stream sockets at the mapped path of "\PIPE\...".
// Server: create (bind + listen), wait for a client (accept), disconnect (close the
// accepted socket; the name stays and can be served again), close (unlink).
// Client: open a name; while the server is busy the open is retried within a bound.
// A live server holds a lock on "<path>.lock" beside its socket, so a second server
// for the same name is refused and a dead server's socket file is recognised as stale.
// Clients queue while the server is serving someone else (up to PIPE_BACKLOG of them);
// beyond that an open is "busy". A server of one client only stops listening once it has
// it (stopListening): the name stays held, and every later open fails at once as busy.
#pragma once
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace qv {

// Client-side open failure codes beyond errno values.
inline constexpr int PIPE_NOT_FOUND = 2;    // nobody serves the name (as ENOENT)
inline constexpr int PIPE_REMOTE_NAME = 1001;  // "\\SERVER\PIPE\..." has no Linux equivalent
inline constexpr int PIPE_BUSY = 231;          // every queue place of the server is taken
inline constexpr int PIPE_BACKLOG = 16;

class PipeServer {
public:
    PipeServer() = default;
    PipeServer(PipeServer&&) noexcept;
    PipeServer& operator=(PipeServer&&) noexcept;
    ~PipeServer();  // closes and unlinks

    // Creates the pipe. Fails (EADDRINUSE) when a live server already holds the name;
    // a stale socket file left by a dead server is replaced.
    Status create(std::string_view os2Name);
    // Waits for the next client; the returned descriptor is the connection (blocking,
    // close-on-exec). Returns an invalid fd and a failure when the server was shut down
    // (ECANCELED), `timeoutMs` passed (ETIMEDOUT; negative: no limit) or accept failed.
    UniqueFd waitForClient(Status* status = nullptr, int timeoutMs = -1);
    // Makes a waitForClient() blocked in another thread return, now and from then on
    // (used when stopping). Safe to call from any thread while the server exists.
    void shutdown();
    // Takes no more clients but keeps the name held: openPipe() then fails at once with
    // PIPE_BUSY instead of queuing. Not while another thread waits for a client.
    void stopListening();
    // Closes the listening socket and removes the name. Not while another thread waits.
    void close();

    const std::string& path() const { return path_; }
    int listeningFd() const { return listen_.get(); }
    bool isOpen() const { return !path_.empty(); }  // the name is held (listening or not)

private:
    UniqueFd listen_;
    UniqueFd wake_;  // eventfd that shutdown() signals
    UniqueFd lock_;  // holds the lock on "<path>.lock" while the name is served
    std::string path_;
};

// Opens a client connection to `os2Name` (blocking, close-on-exec), retrying while the
// server is busy for at most `busyWaitMs` milliseconds (then PIPE_BUSY). A name nobody
// serves fails at once with PIPE_NOT_FOUND; a remote name with PIPE_REMOTE_NAME; a name
// whose live server has stopped listening (it has its one client) with PIPE_BUSY.
UniqueFd openPipe(std::string_view os2Name, Status* status = nullptr, int busyWaitMs = 5000);

// Writes all `size` bytes to a connected socket, waiting as long as the peer takes them;
// false when the peer has gone or the socket fails (never SIGPIPE).
bool sendAll(int fd, const void* bytes, size_t size);

}  // namespace qv
