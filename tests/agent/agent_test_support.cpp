// Byte clients, recorded notifications and process counts for the agent's tests.
#include "agent_test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/named_pipe.h"
#include "shared/byte_order.h"

namespace qvtest {

namespace {

// Counts the entries whose names do not start with a dot, which under /proc skips "." and "..".
// Returns -1 when the folder cannot be opened.
int countEntries(const char* folder) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

// The gate's callback appends under lock_ because count and texts read seen_ under the same lock.
// gate_ is declared after lock_ and seen_, so both exist before the callback can run.
RecordedNotifications::RecordedNotifications()
    : gate_(std::make_shared<qv::NotificationGate>([this](uint32_t message, const std::string& text) {
          std::lock_guard hold(lock_);
          seen_.emplace_back(message, text);
      })) {}

// Counts only the notifications with this code, keeping their order irrelevant.
int RecordedNotifications::count(uint32_t message) const {
    std::lock_guard hold(lock_);
    int n = 0;
    for (const auto& [code, text] : seen_) n += code == message ? 1 : 0;
    return n;
}

std::vector<std::string> RecordedNotifications::texts(uint32_t message) const {
    std::lock_guard hold(lock_);
    std::vector<std::string> found;
    for (const auto& [code, text] : seen_) {
        if (code == message) found.push_back(text);
    }
    return found;
}

// eventually repeats the attempt until one succeeds or timeoutMs runs out. Each failed attempt
// overwrites fd, so on timeout the returned fd is invalid.
qv::UniqueFd openPipeWithin(const std::string& os2Name, int timeoutMs) {
    qv::UniqueFd fd;
    eventually([&] {
        fd = qv::openPipe(os2Name, nullptr, 100);
        return fd.valid();
    }, timeoutMs);
    return fd;
}

qv::UniqueFd connectTcpWithin(uint16_t port, int timeoutMs) {
    qv::UniqueFd connected;
    eventually([&] {
        // A new socket is made for each attempt, and a failed one is dropped with `fd` at the end
        // of the lambda.
        qv::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
        connected = std::move(fd);
        return true;
    }, timeoutMs);
    return connected;
}

// The remaining time is recomputed each round so that several short reads share one deadline. A
// poll timeout or error, end of file, or a read error ends the loop. For example, 10 bytes
// followed by a close when 16 were asked gives a 10-byte vector.
std::vector<uint8_t> readBytes(int fd, size_t size, int timeoutMs) {
    std::vector<uint8_t> bytes(size);
    size_t filled = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (filled < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, int(left.count())) <= 0) break;
        const ssize_t n = read(fd, bytes.data() + filled, size - filled);
        if (n <= 0) break;
        filled += size_t(n);
    }
    bytes.resize(filled);
    return bytes;
}

// A readable descriptor whose one-byte read returns 0 or an error counts as closed. A byte
// arriving, or nothing arriving in time, gives false.
bool peerClosesWithoutData(int fd, int timeoutMs) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) <= 0) return false;
    uint8_t byte;
    return read(fd, &byte, 1) <= 0;
}

bool writeBytes(int fd, const std::vector<uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE, which
    // would end the test process. A partial send also counts as failure.
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

bool writeText(int fd, const std::string& text) { return writeBytes(fd, std::vector<uint8_t>(text.begin(), text.end())); }

std::vector<uint8_t> handoffRequest(uint32_t code) {
    std::vector<uint8_t> request(16, 0);
    // The code goes into bytes 0 to 3 least significant byte first, the same place and order as
    // MessageHeader.code.
    qv::putU32Le(request.data(), code);
    return request;
}

int openDescriptorCount() { return countEntries("/proc/self/fd"); }

int threadCount() { return countEntries("/proc/self/task"); }

// Takes argv[0] as the text up to the first NUL of /proc/<pid>/cmdline. Matching on "/" + program
// accepts "/usr/bin/qvconn" for "qvconn" but not "xqvconn".
pid_t childStartedAs(const std::string& program, pid_t parent) {
    for (const pid_t child : childProcesses(parent)) {
        std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline");
        std::string first;
        std::getline(cmdline, first, '\0');
        if (first == program || first.ends_with("/" + program)) return child;
    }
    return -1;
}

}  // namespace qvtest
