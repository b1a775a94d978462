// Helpers for the agent's tests: notifications recorded instead of shown, raw byte
// clients with bounded waits, and counts of this process's descriptors and threads
// (its child processes and free ports come from system_probes.h).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "agent/notifications.h"
#include "platform/unique_fd.h"
#include "system_probes.h"
#include "test_waits.h"

namespace qvtest {

class RecordedNotifications {
public:
    RecordedNotifications();
    qv::NotificationGatePtr gate() const { return gate_; }
    int count(uint32_t message) const;
    std::vector<std::string> texts(uint32_t message) const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<uint32_t, std::string>> seen_;
    qv::NotificationGatePtr gate_;
};

// Opens a named pipe, retrying while nobody serves it yet, for at most `timeoutMs`.
qv::UniqueFd openPipeWithin(const std::string& os2Name, int timeoutMs);
// Connects to 127.0.0.1:`port`, retrying while refused, for at most `timeoutMs`.
qv::UniqueFd connectTcpWithin(uint16_t port, int timeoutMs);

// Reads exactly `size` bytes within `timeoutMs`; returns fewer when the peer closed
// or the time ran out.
std::vector<uint8_t> readBytes(int fd, size_t size, int timeoutMs);
// True when the peer closes or resets its end within `timeoutMs` without sending.
bool peerClosesWithoutData(int fd, int timeoutMs);
bool writeBytes(int fd, const std::vector<uint8_t>& bytes);
bool writeText(int fd, const std::string& text);

// A 16-byte hand-off request with the given code and every other byte zero.
std::vector<uint8_t> handoffRequest(uint32_t code);

// Open descriptors and threads of this process.
int openDescriptorCount();
int threadCount();

// The child of `parent` started as `program` (its argv[0] is the name or ends in
// "/name"), or -1.
pid_t childStartedAs(const std::string& program, pid_t parent = getpid());

}  // namespace qvtest

