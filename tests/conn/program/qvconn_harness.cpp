// The agent stand-in, qvconn processes, the client's end, the edit exchange and the
// message collector for qvconn's tests.
#include "qvconn_harness.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "platform/event_semaphore.h"
#include "platform/process.h"
#include "shared/message_codes.h"
#include "shared/payload_fields.h"
#include "test_dirs.h"

namespace qvtest {

std::string qvconnPath() { return binDir() + "/qvconn"; }

// Allocates the session counters' area that createBlock and sessionCount read from, so start must
// come before both. `reason` is filled only when creating the heap fails.
bool AgentStandIn::start(std::string* reason) {
    qv::Status created = heap_.create();
    if (!created.ok()) {
        if (reason != nullptr) *reason = created.message;
        return false;
    }
    const std::optional<uint32_t> counters = heap_.allocate(qv::SESSION_COUNTERS_SIZE);
    if (!counters) return false;
    counters_ = *counters;
    return true;
}

uint32_t* AgentStandIn::word(uint32_t offset, size_t at) const {
    return reinterpret_cast<uint32_t*>(heap_.at(offset + uint32_t(at), 4));
}

uint32_t AgentStandIn::createBlock(uint16_t kind, qv::Service service, int32_t handle, const std::string& name) {
    // A failed allocation yields offset 0.
    const uint32_t offset = heap_.allocate(qv::BLOCK_ALLOCATION_SIZE).value_or(0);
    qv::ConnectionBlock block;
    block.kind = kind;
    block.handle = handle;
    // The block's counter points into the shared counters' area at the service's slot. Both events
    // sit inside the block's own allocation.
    block.sessionCounter = counters_ + uint32_t(qv::sessionCounterOffset(service));
    block.readyEvent = offset + uint32_t(qv::BLOCK_READY_EVENT_AT);
    block.closeEvent = offset + uint32_t(qv::BLOCK_CLOSE_EVENT_AT);
    block.setName(name);
    qv::encodeBlock(block, heap_.at(offset, qv::CONNECTION_BLOCK_SIZE));
    // Resetting after encoding leaves both events unposted and the session mark cleared, whatever
    // the allocation held before.
    qv::EventSemaphore(word(offset, qv::BLOCK_READY_EVENT_AT)).reset();
    qv::EventSemaphore(word(offset, qv::BLOCK_CLOSE_EVENT_AT)).reset();
    *word(offset, qv::BLOCK_SESSION_MARK_AT) = 0;
    return offset;
}

qv::ConnectionBlock AgentStandIn::block(uint32_t offset) const {
    // Decodes the block's bytes as they are at the call, so it returns whatever qvconn has written
    // by then.
    return qv::decodeBlock(heap_.at(offset, qv::CONNECTION_BLOCK_SIZE));
}

bool AgentStandIn::sessionMarked(uint32_t offset) const {
    return qv::blockSessionCounted(reinterpret_cast<const uint8_t*>(word(offset, qv::BLOCK_SESSION_MARK_AT)));
}

uint16_t AgentStandIn::sessionCount(qv::Service service) const {
    return qv::readSessionCount(heap_.at(counters_ + uint32_t(qv::sessionCounterOffset(service)), 2));
}

bool AgentStandIn::waitReady(uint32_t offset, int timeoutMs) const {
    return qv::EventSemaphore(word(offset, qv::BLOCK_READY_EVENT_AT)).wait(timeoutMs);
}

void AgentStandIn::postClose(uint32_t offset) const { qv::EventSemaphore(word(offset, qv::BLOCK_CLOSE_EVENT_AT)).post(); }

QvconnProcess::~QvconnProcess() {
    // wait(0) is negative when qvconn is still running. It is then killed and reaped within 5 s,
    // so no test leaves a qvconn behind.
    if (pid_ > 0 && wait(0) < 0) {
        kill(pid_, SIGKILL);
        qv::waitChild(pid_, 5000);
    }
}

bool QvconnProcess::start(uint32_t blockOffset, int inheritFd) {
    // qvconn inherits this environment: without a display its windows stay offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const qv::SpawnResult started = qv::spawnProgram(qvconnPath(), {std::to_string(blockOffset)}, inheritFd);
    pid_ = started.pid;
    return started.status.ok();
}

int QvconnProcess::wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    const int status = qv::waitChild(pid_, timeoutMs);
    // pid_ is cleared only after a reaped exit, so a timed-out wait can be repeated and the
    // destructor still kills the process.
    if (status >= 0) pid_ = -1;
    return status;
}

bool ClientEnd::send(const qv::Message& message) { return qv::MessageSender(fd_.get()).send(message); }

bool ClientEnd::receive(qv::Message& message, int timeoutMs) {
    // A timeout, an end of connection or a read error all give false. Only a whole message gives
    // true.
    return reader_.receive(message, timeoutMs) == qv::ReceiveStatus::Message;
}

bool ClientConnection::receiveUntil(uint32_t code, std::vector<qv::Message>& seen, int timeoutMs) {
    // One deadline covers every message. With 5000 ms and a first message after 1200 ms, the next
    // receive gets about 3800 ms. `seen` keeps every message read, with the matching one last.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        qv::Message message;
        if (left.count() <= 0 || !receive(message, int(left.count()))) return false;
        seen.push_back(message);
        if (message.header.code == code) return true;
    }
}

// Returns false only when sending or receiving fails. Wrong codes, texts or cookies are recorded
// through EXPECT and the exchange goes on.
bool editWithOneSave(ClientConnection& client, uint32_t cookie) {
    qv::Message echo;
    if (!client.send(qv::makeBareTextMessage(qv::MSG_EDIT_REQUEST, "t.txt")) || !client.receive(echo)) return false;
    EXPECT_EQ(echo.header.code, qv::MSG_EDIT_REQUEST);
    EXPECT_EQ(echo.header.param32, qv::MSG_EDIT_START);
    if (!client.send(qv::makeBareTextMessage(qv::MSG_EDIT_START, "Edit - t.txt", 0, cookie)) ||
        !client.send(qv::makeBareTextMessage(qv::MSG_EDIT_DATA, "hello", 0, cookie)) ||
        !client.send(qv::makeEmptyMessage(qv::MSG_EDIT_END, 0, cookie))) {
        return false;
    }

    std::vector<qv::Message> seen;
    if (!client.receiveUntil(qv::MSG_SAVE_END, seen)) return false;
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.front().header.code, qv::MSG_SAVE_BEGIN);
    // This guard keeps seen[1] from being read when fewer than three messages arrived.
    if (seen.size() == 3) {
        EXPECT_EQ(seen[1].header.code, qv::MSG_SAVE_DATA);
        EXPECT_EQ(seen[1].text(), "bye");
    }
    EXPECT_EQ(seen.back().header.param32, cookie);
    if (!client.send(qv::makeEmptyMessage(qv::MSG_SAVE_OK, 0, cookie))) return false;

    seen.clear();
    if (!client.receiveUntil(qv::MSG_EDIT_CLOSED, seen)) return false;
    EXPECT_EQ(seen.back().header.param16, 1);
    EXPECT_EQ(seen.back().header.param32, cookie);
    return true;
}

std::function<void(qv::Message)> MessageCollector::handler() {
    // The handler captures this, so the collector must outlive every caller of the handler.
    return [this](qv::Message message) {
        std::lock_guard<std::mutex> hold(lock_);
        messages_.push_back(std::move(message));
    };
}

size_t MessageCollector::count() {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_.size();
}

std::vector<qv::Message> MessageCollector::messages() {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
}

qv::Message dialogItem(const std::string& children, const std::string& type, int id, const std::string& text,
                       const std::string& place) {
    std::vector<std::string> fields = {children, type, std::to_string(id), text};
    // Splits on single spaces: "10 10 160 80" gives four fields, and two adjacent spaces give an
    // empty field. A final empty field is always appended.
    for (size_t at = 0, next; at < place.size(); at = next + 1) {
        next = place.find(' ', at);
        if (next == std::string::npos) next = place.size();
        fields.push_back(place.substr(at, next - at));
    }
    fields.push_back("");
    return qv::makeBytesMessage(qv::MSG_DLG_ITEM, qv::buildFields(fields));
}

std::vector<qv::Message> smallDialog(uint16_t dialogId) {
    return {qv::makeEmptyMessage(qv::MSG_DLG_BEGIN),
            dialogItem("1", "DIALOG", dialogId, "Payroll", "10 10 160 80"),
            dialogItem("0", "BUTTON", 10, "OK", "10 10 50 14"),
            qv::makeEmptyMessage(qv::MSG_DLG_SHOW)};
}

bool connectTcpPair(TcpPair& pair) {
    qv::UniqueFd listening(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address binds port 0, so the kernel chooses the port, and getsockname writes it
    // back into `address` for connect. A backlog of 1 lets connect complete before accept is
    // called.
    if (!listening || bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening.get(), 1) != 0 || getsockname(listening.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    pair.client.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!pair.client || connect(pair.client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    pair.accepted.reset(accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
    return pair.accepted.valid();
}

}  // namespace qvtest
