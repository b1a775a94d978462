// Attaching qvconn to its connection: the shared heap, the connection block named by the
// program argument, the transport of the block's kind with its receiving thread, the
// close watcher and the session count; and releasing all of it at the end. No Qt.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

#include "conn/appc_transport.h"
#include "conn/attach_close_watcher.h"
#include "conn/receive.h"
#include "platform/named_pipe.h"
#include "platform/shared_heap.h"
#include "platform/unique_fd.h"
#include "shared/connection_block.h"

namespace qv {

// Process exit codes of qvconn, for whoever watches the process.
inline constexpr int EXIT_NO_SHARED_MEMORY = 99;   // "\SHAREMEM\QUORVANE" cannot be opened
inline constexpr int EXIT_NO_HEAP = 98;            // the heap inside it cannot be attached
inline constexpr int EXIT_NO_BLOCK = 96;           // the argument names no "$CONNBLK"
inline constexpr int EXIT_NO_PIPE = 95;            // the connection's pipe cannot be created
inline constexpr int EXIT_CLIENT_WAIT_FAILED = 94; // waiting for the client to open it failed
inline constexpr int EXIT_APPC_UNAVAILABLE = 90;   // APPC: no library, or its programs cannot be defined
inline constexpr int EXIT_APPC_NODE_MISSING = 8;   // APPC: no node runs (the CONVERT message says so)
inline constexpr int EXIT_START_FAILED = 1;        // TCP/IP socket unusable, window system failed

// The connection pipe's name for a process id: "\PIPE\QUORVANE\P%07d".
std::string connectionPipeName(pid_t pid);

// The block offset in the program argument: unsigned decimal digits only, within 32 bits.
bool parseBlockOffset(const char* text, uint32_t& offset);

// The text of the Connection Information box for a block's kind and `name`:
// "Mode: Named Pipes\nName: %s", "Mode: TCP/IP\nHost: %s" or "Mode: APPC\nName: LU=%s".
std::string connectionInformationText(uint16_t kind, const std::string& name);

// What the attached connection tells the program (any thread may call these).
struct ConnectionHooks {
    // Executes one received message (the executor), on the receiving thread.
    MessageHandler executeMessage;
    // The close watcher saw closeEvent posted: close as the Close command does.
    std::function<void()> closeRequested;
    // Waiting for the client failed: end the program with `exitCode`; `message` is the
    // line for standard error.
    std::function<void(int exitCode, const std::string& message)> transportFailed;
};

struct AttachFailure {
    int exitCode = 0;     // 0: attached
    std::string message;  // one line for standard error
};

// One connection of this process, from attach to detach. Owns the heap view, the
// block, the transport and the threads; the sink that sends on the connection is the
// program's and outlives it.
class AttachedConnection {
public:
    AttachedConnection(ConnectionSink& sink, ConnectionHooks hooks);
    ~AttachedConnection();  // detaches if still attached
    AttachedConnection(const AttachedConnection&) = delete;
    AttachedConnection& operator=(const AttachedConnection&) = delete;

    // Attaches in order: shared memory, heap, block, transport set-up, close watcher,
    // pipe and receiving thread, session count. On failure everything taken so far is
    // given back and the exit code says which step failed. On APPC the programs are
    // named with this process's id; without a node the process ends with exit code 8.
    AttachFailure attach(const char* argument);

    // Posts the block's readyEvent (the main window exists).
    void postReady();
    // Lowers the service's session count, once; later calls do nothing.
    void endSession();
    // For a process that ends at once (_Exit): lowers the session count and gives the
    // block back without waiting for the threads, which end with the process.
    void abandon();
    // Ends the threads, closes the transport, returns the block to the heap and lets
    // the heap go. Ends the session first if that has not happened.
    void detach();

    uint16_t kind() const { return block_.kind; }
    // The block's `name`: the pipe's name, the TCP/IP peer, or the APPC partner's LU
    // name once the client's first conversation has come (empty before).
    std::string name() const;
    bool attached() const { return attached_; }

private:
    void setName(const std::string& name);
    AttachFailure findBlock(const char* argument);
    AttachFailure setUpTransport();
    AttachFailure giveBack(AttachFailure failure);
    uint32_t* eventWord(uint32_t offset) const;

    ConnectionSink& sink_;
    ConnectionHooks hooks_;
    SharedHeap heap_;
    uint32_t blockOffset_ = 0;
    mutable std::mutex nameLock_;  // guards block_.name, which the APPC receiving thread sets
    ConnectionBlock block_;
    uint8_t* sessionCounter_ = nullptr;
    uint8_t* sessionMark_ = nullptr;  // in the block's allocation (shared/connection_block.h)
    std::atomic<bool> sessionCounted_{false};
    PipeServer pipe_;
    UniqueFd socket_;
    AppcTransport appc_;  // outlives the receiving thread, which uses it
    CloseWatcher closeWatcher_;
    std::unique_ptr<ReceivingThread> receiver_;
    bool attached_ = false;
};

}  // namespace qv
