// Attach and detach of qvconn's connection, in the order the agent relies on: the pipe
// name is in the block and the receiving thread runs before the main window posts
// readyEvent.
#include "conn/attach.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/event_semaphore.h"

namespace qv {
namespace {

// The pause after starting the receiving thread, so that it is waiting before the
// main window tells the agent that the connection is ready.
constexpr auto RECEIVER_START_PAUSE = std::chrono::milliseconds(50);

AttachFailure failure(int exitCode, std::string message) { return {exitCode, "qvconn: " + std::move(message)}; }

// The descriptor the agent handed over must be a connected stream socket.
bool isStreamSocket(int fd) {
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    int type = 0;
    socklen_t size = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

}  // namespace

std::string connectionPipeName(pid_t pid) {
    char name[BLOCK_NAME_SIZE];
    std::snprintf(name, sizeof name, "\\PIPE\\QUORVANE\\P%07d", int(pid));
    return name;
}

bool parseBlockOffset(const char* text, uint32_t& offset) {
    if (text == nullptr || *text == '\0') return false;
    const char* end = text + std::strlen(text);
    for (const char* c = text; c != end; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    const auto [stop, error] = std::from_chars(text, end, offset);
    return error == std::errc() && stop == end;
}

std::string connectionInformationText(uint16_t kind, const std::string& name) {
    switch (kind) {
    case KIND_NPIPE: return "Mode: Named Pipes\nName: " + name;
    case KIND_TCPIP: return "Mode: TCP/IP\nHost: " + name;
    case KIND_APPC: return "Mode: APPC\nName: LU=" + name;
    default: return {};
    }
}

AttachedConnection::AttachedConnection(ConnectionSink& sink, ConnectionHooks hooks)
    : sink_(sink), hooks_(std::move(hooks)) {}

AttachedConnection::~AttachedConnection() { detach(); }

uint32_t* AttachedConnection::eventWord(uint32_t offset) const {
    uint8_t* word = heap_.at(offset, 4);
    if (word == nullptr || reinterpret_cast<uintptr_t>(word) % 4 != 0) return nullptr;
    return reinterpret_cast<uint32_t*>(word);
}

AttachFailure AttachedConnection::attach(const char* argument) {
    if (Status opened = heap_.open(); !opened.ok()) {
        return failure(EXIT_NO_SHARED_MEMORY, "cannot open the shared memory " + std::string(SHARED_HEAP_NAME) + ": " +
                                                  opened.message);
    }
    if (Status joined = heap_.attach(); !joined.ok()) {
        heap_ = SharedHeap();
        return failure(EXIT_NO_HEAP, "cannot attach to the heap in " + std::string(SHARED_HEAP_NAME) + ": " +
                                         joined.message);
    }
    if (AttachFailure found = findBlock(argument); found.exitCode != 0) {
        heap_ = SharedHeap();
        return found;
    }
    // From here the block is this process's: a failure gives it back to the heap.
    if (AttachFailure set = setUpTransport(); set.exitCode != 0) return giveBack(std::move(set));

    countBlockSession(sessionCounter_, sessionMark_);
    sessionCounted_ = true;
    attached_ = true;
    return {};
}

// The block named by the argument: inside the heap, signed "$CONNBLK", of a known
// kind, and naming its event words and session counter inside the heap.
AttachFailure AttachedConnection::findBlock(const char* argument) {
    if (argument == nullptr) return failure(EXIT_NO_BLOCK, "no block offset given (usage: qvconn <block offset>)");
    if (!parseBlockOffset(argument, blockOffset_)) {
        return failure(EXIT_NO_BLOCK, "\"" + std::string(argument) + "\" is no block offset (a decimal number)");
    }
    const std::string where = "at offset " + std::to_string(blockOffset_);
    const uint8_t* bytes = heap_.at(blockOffset_, CONNECTION_BLOCK_SIZE);
    if (bytes == nullptr) return failure(EXIT_NO_BLOCK, "no connection block " + where + ": outside the shared heap");
    if (!hasBlockSignature(bytes)) {
        return failure(EXIT_NO_BLOCK, "no connection block " + where + ": it does not begin with \"$CONNBLK\"");
    }
    block_ = decodeBlock(bytes);
    if (!isKnownKind(block_.kind)) {
        char kind[8];
        std::snprintf(kind, sizeof kind, "0x%04X", block_.kind);
        return failure(EXIT_NO_BLOCK, "the connection block " + where + " has the unknown kind " + kind);
    }
    sessionCounter_ = heap_.at(block_.sessionCounter, 2);
    sessionMark_ = heap_.at(blockOffset_ + uint32_t(BLOCK_SESSION_MARK_AT), 4);
    if (eventWord(block_.readyEvent) == nullptr || eventWord(block_.closeEvent) == nullptr ||
        sessionCounter_ == nullptr) {
        return failure(EXIT_NO_BLOCK, "the connection block " + where +
                                          " names event words or a session counter outside the shared heap");
    }
    return {};
}

std::string AttachedConnection::name() const {
    std::lock_guard<std::mutex> hold(nameLock_);
    return block_.nameText();
}

// Into this process's copy and the shared block.
void AttachedConnection::setName(const std::string& name) {
    std::lock_guard<std::mutex> hold(nameLock_);
    block_.setName(name);
    std::copy(block_.name.begin(), block_.name.end(), heap_.at(blockOffset_ + block_offset::name, BLOCK_NAME_SIZE));
}

AttachFailure AttachedConnection::setUpTransport() {
    // The library first, as the other transports' modules would be: a library that
    // cannot serve ends attach before any thread starts.
    if (block_.kind == KIND_APPC) {
        if (std::string failed = appc_.open(static_cast<unsigned long>(getpid())); !failed.empty()) {
            return failure(EXIT_APPC_UNAVAILABLE, failed);
        }
    }
    closeWatcher_.start(eventWord(block_.closeEvent), hooks_.closeRequested);
    receiver_ = std::make_unique<ReceivingThread>(sink_, hooks_.executeMessage);

    if (block_.kind == KIND_NPIPE) {
        // The name goes into the block before the pipe exists: the agent hands the
        // block to the client as soon as readyEvent is posted.
        const std::string name = connectionPipeName(getpid());
        setName(name);
        if (Status created = pipe_.create(name); !created.ok()) {
            return failure(EXIT_NO_PIPE, "cannot create the pipe " + name + ": " + created.message);
        }
        auto transportFailed = hooks_.transportFailed;
        receiver_->startNamedPipe(pipe_, [transportFailed, name](const Status& status) {
            if (transportFailed) {
                transportFailed(EXIT_CLIENT_WAIT_FAILED,
                                "qvconn: waiting for the client to open " + name + " failed: " + status.message);
            }
        });
    } else if (block_.kind == KIND_APPC) {
        receiver_->startAppc(appc_, [this](const std::string& partnerLu) { setName(partnerLu); });
    } else {
        if (!isStreamSocket(block_.handle)) {
            return failure(EXIT_START_FAILED, "the TCP/IP connection handed over (descriptor " +
                                                  std::to_string(block_.handle) + ") is not an open stream socket");
        }
        receiver_->startTcpIp(UniqueFd(block_.handle));
    }
    std::this_thread::sleep_for(RECEIVER_START_PAUSE);
    return {};
}

AttachFailure AttachedConnection::giveBack(AttachFailure failure) {
    closeWatcher_.stop();
    receiver_.reset();
    pipe_.close();
    heap_.free(blockOffset_);
    heap_ = SharedHeap();
    return failure;
}

void AttachedConnection::postReady() {
    if (!attached_) return;
    EventSemaphore(eventWord(block_.readyEvent)).post();
}

void AttachedConnection::endSession() {
    if (sessionCounted_.exchange(false)) uncountBlockSession(sessionCounter_, sessionMark_);
}

void AttachedConnection::abandon() {
    if (!attached_) return;
    endSession();
    heap_.free(blockOffset_);
}

void AttachedConnection::detach() {
    if (!attached_) return;
    closeWatcher_.stop();
    receiver_.reset();
    endSession();
    pipe_.close();
    heap_.free(blockOffset_);
    heap_ = SharedHeap();
    attached_ = false;
}

}  // namespace qv
