// The save-outcome socket of an editor in pipe mode; see save_outcome.h.
#include "platform/save_outcome.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "shared/byte_order.h"
#include "shared/message_codes.h"

namespace qv {

namespace {

// A connection that sends nothing for this long is closed. The connection program
// sends SAVE_CLOSE 1000 ms after SAVE_DONE, possibly on the same connection.
constexpr int CONNECTION_IDLE_MS = 3000;
// The listening thread looks at its stop request at least this often.
constexpr int THREAD_WAKE_MS = 500;

bool isSaveOutcome(uint32_t message) {
    return message == SAVE_DONE || message == SAVE_FAILED || message == SAVE_CLOSE;
}

constexpr size_t OUTCOME_SIZE = 8;

// Reads outcomes from one connection until it ends or stays idle too long.
int readOutcomes(int fd, const SaveOutcomeHandler& handler) {
    int delivered = 0;
    uint8_t bytes[OUTCOME_SIZE];
    size_t have = 0;
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, CONNECTION_IDLE_MS);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t got = ::read(fd, bytes + have, sizeof bytes - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        have += size_t(got);
        if (have < sizeof bytes) continue;
        have = 0;
        const uint32_t message = getU32Be(bytes);
        if (!isSaveOutcome(message)) continue;
        handler(message, getU32Be(bytes + 4));
        ++delivered;
    }
    return delivered;
}

}  // namespace

std::string semaphoreName(const std::string& pipeName) { return "\\SEM32" + pipeName; }

SaveOutcomeListener::~SaveOutcomeListener() { close(); }

Status SaveOutcomeListener::open(const std::string& pipeName) { return server_.create(semaphoreName(pipeName)); }

int SaveOutcomeListener::receive(const SaveOutcomeHandler& handler, int timeoutMs) {
    UniqueFd connection = server_.waitForClient(nullptr, timeoutMs);
    if (!connection) return 0;
    return readOutcomes(connection.get(), handler);
}

void SaveOutcomeListener::start(SaveOutcomeHandler handler) {
    stop();
    stopping_ = false;
    thread_ = std::thread([this, handler = std::move(handler)] {
        while (!stopping_) {
            Status status;
            UniqueFd connection = server_.waitForClient(&status, THREAD_WAKE_MS);
            if (connection) readOutcomes(connection.get(), handler);
            else if (status.code != ETIMEDOUT) break;  // stopped, or the socket failed
        }
    });
}

void SaveOutcomeListener::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    server_.shutdown();
    thread_.join();
}

void SaveOutcomeListener::close() {
    stop();
    server_.close();
}

Status sendSaveOutcome(const std::string& pipeName, uint32_t message, uint32_t saveNumber) {
    Status status;
    UniqueFd connection = openPipe(semaphoreName(pipeName), &status, 1000);
    if (!connection) return status;
    uint8_t bytes[OUTCOME_SIZE];
    putU32Be(bytes, message);
    putU32Be(bytes + 4, saveNumber);
    if (!sendAll(connection.get(), bytes, sizeof bytes)) return Status::fromErrno("cannot reach the editor of " + pipeName);
    return Status::success();
}

}  // namespace qv
