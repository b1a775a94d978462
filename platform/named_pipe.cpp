// Named pipes as Unix-domain stream sockets: the server side with its name lock, and
// the client open with its bounded retry while the server is busy.
#include "named_pipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <utility>

#include "deadline.h"
#include "runtime_paths.h"

namespace qv {

namespace {

constexpr auto BUSY_RETRY_PAUSE = std::chrono::milliseconds(5);

// Fills a zeroed sockaddr_un with `path` and its terminating NUL. The path must be shorter than
// sun_path so the NUL fits: with Linux's 108-byte sun_path, 107 characters fit and 108 fail with
// ENAMETOOLONG.
Status socketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Status::failure(ENAMETOOLONG, "the pipe path " + path + " is too long for a socket");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return Status::success();
}

// Remote names are caught before mapObjectName so they fail with PIPE_REMOTE_NAME, not the generic
// EREMOTE. Only the server creates parent folders; a client's missing folder shows up at connect
// as ENOENT or ENOTDIR.
Status mapPipeName(std::string_view os2Name, bool createParents, std::string& path) {
    if (isRemoteObjectName(os2Name)) {
        std::string message = "\"";
        message.append(os2Name).append("\" names a pipe on another machine, which is not supported");
        return Status::failure(PIPE_REMOTE_NAME, std::move(message));
    }
    PathResult mapped = mapObjectName(os2Name, createParents);
    path = std::move(mapped.path);
    return mapped.status;
}

// Takes the lock "<path>.lock" that says "this name is served". A lock file that its
// holder removed while we opened it is not the current one, so the attempt is repeated.
UniqueFd lockName(const std::string& path, Status& status) {
    const std::string lockPath = path + ".lock";
    // close() unlinks the lock file while still holding its lock, so an opener can lock an inode
    // the name no longer reaches. Comparing inode and device of the descriptor with those of the
    // path catches that, and five rounds bound the retries.
    for (int attempt = 0; attempt < 5; ++attempt) {
        UniqueFd fd(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            status = Status::fromErrno("cannot open " + lockPath);
            return {};
        }
        // A live holder makes the non-blocking lock fail with EWOULDBLOCK, reported as EADDRINUSE.
        // The kernel released a dead server's lock when its descriptor closed.
        if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            status = errno == EWOULDBLOCK ? Status::failure(EADDRINUSE, "the pipe " + path + " is already served")
                                          : Status::fromErrno("cannot lock " + lockPath);
            return {};
        }
        struct stat held {}, current {};
        if (fstat(fd.get(), &held) == 0 && stat(lockPath.c_str(), &current) == 0 && held.st_ino == current.st_ino &&
            held.st_dev == current.st_dev) {
            status = Status::success();
            return fd;
        }
    }
    status = Status::failure(EAGAIN, "the lock " + lockPath + " keeps changing");
    return {};
}

// True while a live server holds the name's lock. The probe takes a shared lock for an
// instant, so it never keeps a server from the name.
bool nameIsHeld(const std::string& path) {
    const UniqueFd fd(open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return false;
    // The shared lock is granted only when nobody holds the exclusive one, and it is dropped as
    // `fd` closes on return. A missing lock file or any other flock error also counts as not held.
    if (flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;
    return errno == EWOULDBLOCK;
}

}  // namespace

// The moved-from server gets an empty path, so its destructor's close() returns at once and does
// not unlink the name the new owner serves.
PipeServer::PipeServer(PipeServer&& other) noexcept
    : listen_(std::move(other.listen_)),
      wake_(std::move(other.wake_)),
      lock_(std::move(other.lock_)),
      path_(std::exchange(other.path_, {})) {}

PipeServer& PipeServer::operator=(PipeServer&& other) noexcept {
    if (this != &other) {
        close();
        listen_ = std::move(other.listen_);
        wake_ = std::move(other.wake_);
        lock_ = std::move(other.lock_);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

PipeServer::~PipeServer() { close(); }

Status PipeServer::create(std::string_view os2Name) {
    close();
    std::string path;
    if (Status mapped = mapPipeName(os2Name, true, path); !mapped.ok()) return mapped;
    sockaddr_un address;
    if (Status fits = socketAddress(path, address); !fits.ok()) return fits;

    Status status;
    // Locking before the unlink below means a live server's socket file is never removed. If a
    // later step fails, `lock` closes on return and frees the name.
    UniqueFd lock = lockName(path, status);
    if (!lock) return status;
    // We hold the name: a socket file still there was left by a server that died.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return Status::fromErrno("cannot remove the stale pipe " + path);

    // Non-blocking, so an accept4 after poll gives EAGAIN or ECONNABORTED instead of hanging when
    // the client has left in between.
    UniqueFd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listening) return Status::fromErrno("cannot create a socket for " + path);
    if (bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Status::fromErrno("cannot bind " + path);
    if (listen(listening.get(), PIPE_BACKLOG) != 0) {
        Status failed = Status::fromErrno("cannot listen on " + path);
        unlink(path.c_str());
        return failed;
    }
    // Nothing ever reads the eventfd, so after one shutdown() it stays readable and every later
    // waitForClient() returns ECANCELED.
    UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) {
        Status failed = Status::fromErrno("cannot create the stop signal of " + path);
        unlink(path.c_str());
        return failed;
    }
    listen_ = std::move(listening);
    wake_ = std::move(wake);
    lock_ = std::move(lock);
    path_ = std::move(path);
    return Status::success();
}

UniqueFd PipeServer::waitForClient(Status* status, int timeoutMs) {
    Status ignored;
    Status& result = status != nullptr ? *status : ignored;
    if (!listen_) {
        result = Status::failure(EBADF, "the pipe is not open");
        return {};
    }
    const Deadline deadline = Deadline::after(timeoutMs);
    for (;;) {
        pollfd watched[2] = {{listen_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        const int ready = poll(watched, 2, deadline.pollTimeout());
        if (ready < 0) {
            if (errno == EINTR) continue;
            result = Status::fromErrno("cannot wait for a client of " + path_);
            return {};
        }
        // The stop signal is tested before the listening socket, so a shutdown wins even when a
        // client is queued.
        if (watched[1].revents != 0) {
            result = Status::failure(ECANCELED, "the pipe " + path_ + " was stopped");
            return {};
        }
        if (ready == 0) {
            if (!deadline.passed()) continue;
            result = Status::failure(ETIMEDOUT, "no client opened " + path_ + " in time");
            return {};
        }
        UniqueFd client(accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client) {
            result = Status::success();
            return client;
        }
        // EAGAIN and ECONNABORTED mean the client that woke poll left before it was accepted, so
        // the wait goes on.
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED) continue;
        result = Status::fromErrno("cannot accept a client of " + path_);
        return {};
    }
}

void PipeServer::shutdown() {
    if (!wake_) return;
    const uint64_t one = 1;
    // The counter only grows; a full counter still wakes every waiter.
    [[maybe_unused]] const ssize_t written = write(wake_.get(), &one, sizeof one);
}

// Only the listening socket closes; the socket file and the lock stay. A client's connect then
// gets ECONNREFUSED while nameIsHeld is true, which openPipe reports as PIPE_BUSY. A later
// waitForClient() fails with EBADF.
void PipeServer::stopListening() { listen_.reset(); }

void PipeServer::close() {
    if (path_.empty()) return;
    // Both files are unlinked while the lock is still held, so no new server can take the name and
    // then lose its fresh files to these unlinks.
    unlink(path_.c_str());
    unlink((path_ + ".lock").c_str());
    listen_.reset();
    wake_.reset();
    lock_.reset();
    path_.clear();
}

UniqueFd openPipe(std::string_view os2Name, Status* status, int busyWaitMs) {
    Status ignored;
    Status& result = status != nullptr ? *status : ignored;
    std::string path;
    if (result = mapPipeName(os2Name, false, path); !result.ok()) return {};
    sockaddr_un address;
    if (result = socketAddress(path, address); !result.ok()) return {};

    // A negative bound becomes 0, which means one attempt and no retry.
    const Deadline deadline = Deadline::after(std::max(0, busyWaitMs));
    for (;;) {
        // Each round uses a fresh socket, and the one whose connect failed closes at the end of
        // the loop body. Non-blocking, so a full queue fails at once with EAGAIN instead of
        // blocking.
        UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) {
            result = Status::fromErrno("cannot create a socket for " + path);
            return {};
        }
        if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const int flags = fcntl(fd.get(), F_GETFL);
            if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
                result = Status::fromErrno("cannot make the connection to " + path + " blocking");
                return {};
            }
            result = Status::success();
            return fd;
        }
        // errno is saved because nameIsHeld() calls open and flock, which overwrite it. It is
        // restored before fromErrno below.
        const int error = errno;
        // This test must come before the not-found test, which also matches ECONNREFUSED. A
        // refused connect while the lock is held means a live server has stopped listening.
        if (error == ECONNREFUSED && nameIsHeld(path)) {
            result = Status::failure(PIPE_BUSY, "the pipe " + std::string(os2Name) + " serves another client");
            return {};
        }
        if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR) {
            result = Status::failure(PIPE_NOT_FOUND, "no program serves the pipe " + std::string(os2Name));
            return {};
        }
        // Only EAGAIN (all PIPE_BACKLOG queue places taken) and EINTR are retried.
        if (error != EAGAIN && error != EINTR) {
            errno = error;
            result = Status::fromErrno("cannot open the pipe " + path);
            return {};
        }
        // The deadline is checked only after a failed attempt, so even a zero bound tries once.
        if (deadline.passed()) {
            result = Status::failure(PIPE_BUSY, "the pipe " + std::string(os2Name) + " stayed busy");
            return {};
        }
        std::this_thread::sleep_for(BUSY_RETRY_PAUSE);
    }
}

bool sendAll(int fd, const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    for (size_t done = 0; done < size;) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE failure instead of SIGPIPE. A return of
        // 0 with bytes left counts as failure, so the loop cannot spin.
        const ssize_t sent = ::send(fd, at + done, size - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += size_t(sent);
    }
    return true;
}

}  // namespace qv
