// Named pipes over Unix-domain stream sockets at the mapped path of "\PIPE\...".
// Server: create (bind + listen), wait for a client (accept), disconnect (close the
// accepted socket; the name stays and can be served again), close (unlink).
// Client: open a name; while the server is busy the open is retried within a bound.
#pragma once
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace qv {

// Client-side open failure codes beyond errno values.
inline constexpr int PIPE_NOT_FOUND = 2;    // nobody serves the name (as ENOENT)
inline constexpr int PIPE_REMOTE_NAME = 1001;  // "\\SERVER\PIPE\..." has no Linux equivalent

class PipeServer {
public:
    PipeServer() = default;
    PipeServer(PipeServer&&) noexcept;
    PipeServer& operator=(PipeServer&&) noexcept;
    ~PipeServer();  // closes and unlinks

    // Creates the pipe. Fails (EADDRINUSE) when a live server already holds the name;
    // a stale socket file left by a dead server is replaced.
    Status create(std::string_view os2Name);
    // Waits for the next client; the returned descriptor is the connection.
    // Returns an invalid fd and a failure when the server was shut down or accept failed.
    UniqueFd waitForClient(Status* status = nullptr);
    // Makes a waitForClient() blocked in another thread return (used when stopping).
    void shutdown();
    void close();

    const std::string& path() const { return path_; }
    int listeningFd() const { return listen_.get(); }
    bool isOpen() const { return listen_.valid(); }

private:
    UniqueFd listen_;
    std::string path_;
};

// Opens a client connection to `os2Name`, retrying while the server is busy for at
// most `busyWaitMs` milliseconds. ENOENT/ECONNREFUSED on a name nobody serves fail at once.
UniqueFd openPipe(std::string_view os2Name, Status* status = nullptr, int busyWaitMs = 5000);

}  // namespace qv
