// Test harness that plays the agent's part for qvconn with the platform layer: the
// shared heap with its session counters, connection blocks laid out as the agent lays
// them out (the 130 bytes, then the readyEvent and closeEvent words), qvconn processes
// started on a block, a client's end of the connection with bounded receives, and a
// collector of the messages a receiving thread hands over.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/shared_heap.h"
#include "platform/unique_fd.h"
#include "platform/message_channel.h"
#include "shared/connection_block.h"
#include "shared/message.h"
#include "shared/session_counters.h"

namespace qvtest {

inline constexpr int READY_WAIT_MS = 30000;
inline constexpr int EXIT_WAIT_MS = 20000;

std::string qvconnPath();

class AgentStandIn {
public:
    // Creates the heap and its session counters; false (with the reason) when it cannot.
    bool start(std::string* reason = nullptr);

    // A block of `kind` for `service`, both event words reset; returns its offset.
    uint32_t createBlock(uint16_t kind, qv::Service service, int32_t handle = 0, const std::string& name = {});

    qv::ConnectionBlock block(uint32_t offset) const;
    uint16_t sessionCount(qv::Service service) const;
    // Whether the block's session mark says its qvconn counts its session.
    bool sessionMarked(uint32_t offset) const;
    size_t freeBytes() const { return heap_.freeBytes(); }
    uint32_t countersOffset() const { return counters_; }

    bool waitReady(uint32_t offset, int timeoutMs = READY_WAIT_MS) const;
    void postClose(uint32_t offset) const;

private:
    uint32_t* word(uint32_t offset, size_t at) const;

    qv::SharedHeap heap_;
    uint32_t counters_ = 0;
};

// A qvconn process started as the agent starts it (spawnProgram, the block offset as its
// only argument, at most one inherited descriptor); killed and reaped if still running
// when the test ends.
class QvconnProcess {
public:
    QvconnProcess() = default;
    ~QvconnProcess();
    QvconnProcess(const QvconnProcess&) = delete;
    QvconnProcess& operator=(const QvconnProcess&) = delete;

    bool start(uint32_t blockOffset, int inheritFd = -1);
    // The exit status once it ended within `timeoutMs`, else -1 (still running).
    int wait(int timeoutMs);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// What a test does with the client's end of a connection, whatever its transport.
class ClientConnection {
public:
    virtual ~ClientConnection() = default;

    virtual bool send(const qv::Message& message) = 0;
    // The next message within `timeoutMs`; false on time-out or when the connection ended.
    virtual bool receive(qv::Message& message, int timeoutMs) = 0;
    bool receive(qv::Message& message) { return receive(message, 15000); }
    // Receives until a message with `code` comes (collecting everything on the way).
    bool receiveUntil(uint32_t code, std::vector<qv::Message>& seen, int timeoutMs = 15000);
};

// The client's end of a named pipe or TCP/IP connection: sends whole messages and
// receives with a bound.
class ClientEnd : public ClientConnection {
public:
    ClientEnd(qv::UniqueFd fd, qv::Framing framing) : fd_(std::move(fd)), reader_(fd_.get(), framing) {}

    bool send(const qv::Message& message) override;
    using ClientConnection::receive;
    bool receive(qv::Message& message, int timeoutMs) override;
    void close() { fd_.reset(); }
    int fd() const { return fd_.get(); }

private:
    qv::UniqueFd fd_;
    qv::MessageReader reader_;
};

// The client's side of an edit of "t.txt" holding the record "hello", for an editor
// (the stand-in) scripted to save "bye" once and wait for both outcomes: the request
// and its echo, the records, the save relayed back and answered with MSG_SAVE_OK, and
// the editor's end reported. False where the exchange broke off.
bool editWithOneSave(ClientConnection& client, uint32_t cookie);

// Collects the messages a receiving thread hands over, from any thread.
class MessageCollector {
public:
    std::function<void(qv::Message)> handler();
    size_t count();
    std::vector<qv::Message> messages();

private:
    std::mutex lock_;
    std::vector<qv::Message> messages_;
};

// The MSG_DLG_ITEM of one item: its child count, type keyword, id, text and place
// ("x y cx cy" in dialog units), with no status.
qv::Message dialogItem(const std::string& children, const std::string& type, int id, const std::string& text,
                       const std::string& place);

// The messages of a small dialog: MSG_DLG_BEGIN, the dialog item and one push button,
// MSG_DLG_SHOW.
std::vector<qv::Message> smallDialog(uint16_t dialogId);

// A connected TCP/IP pair over the loopback: the agent's accepted socket and the client's.
struct TcpPair {
    qv::UniqueFd accepted;
    qv::UniqueFd client;
};
bool connectTcpPair(TcpPair& pair);

}  // namespace qvtest
