// The client's record of one connection: its copy of the 130-byte ConnectionBlock and,
// beside it, what a 64-bit process cannot keep in the block's 32-bit fields (transport
// descriptor or APPC session, message sender, receive thread, event queue, reply slot,
// the two set-up signals, the TCP/IP target, the files of its editing sessions).
// The connection handle that REXX programs hold is the record's address in decimal;
// the block comes first, so that address names the bytes "$CONNBLK". A registry of live
// records is the only way from a handle text back to a record (see handle_check.h).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event_semaphore.h"
#include "platform/message_channel.h"
#include "platform/unique_fd.h"
#include "rexx/client_files.h"
#include "rexx/event_queue.h"
#include "shared/connection_block.h"

namespace qv::rexx {

struct AppcSession;

// `handle` of a block whose connection has no transport.
inline constexpr int32_t NO_TRANSPORT = -1;

struct ClientConnection {
    BlockBytes block{};  // first member: the handle points at the signature

    // Guards `block`, `transport` and `sender` between the REXX thread and the receive thread.
    mutable std::mutex stateLock;
    UniqueFd transport;  // closed only when the record is released, so its number is never reused early
    std::shared_ptr<AppcSession> appc;  // APPC: the library and the session's programs and conversations
    std::unique_ptr<MessageSender> sender;
    std::thread receiver;
    EventQueue events;
    ReplySlot reply;
    ClientFiles files;  // the files of this connection's editing sessions
    // The block's readyEvent serves two hand-overs, each with its own signal here so
    // that neither side can reset the other's: the TCP/IP or APPC receive thread posts
    // `setUp` when its set-up is done or failed (WinOpen waits for it); WinClose, a
    // reopening WinOpen and WinTerm post `letGo` to let the thread finish.
    uint32_t setUpWord = 0;
    EventSemaphore setUp{&setUpWord};
    uint32_t letGoWord = 0;
    EventSemaphore letGo{&letGoWord};
    // The agent's TCP/IP address and port (host order) as WinInit found them; the
    // hand-off overwrites the block's copy, and a reopening WinOpen needs them again.
    uint32_t tcpAddress = 0;
    uint16_t tcpPort = 0;
    // WinClose has ended the session from this side (REXX thread only): a TCP/IP or APPC
    // connection may then be opened again even while its receive thread lingers.
    bool closeSent = false;
};

// A new record with a zero-filled block.
std::unique_ptr<ClientConnection> newConnection();

// Makes the record live (findable by its handle) and returns its handle text.
std::string registerConnection(std::unique_ptr<ClientConnection> connection);

// The record whose handle is `address`, or nullptr when no live record has that address.
// The address is only compared, never followed.
ClientConnection* findRegisteredConnection(uintptr_t address);

// Ends the receive thread (waking it from any wait and joining it), clears the block's
// signature, forgets the record and frees it. The handle is invalid afterwards.
void releaseConnection(ClientConnection* connection);

std::string handleText(const ClientConnection& connection);

// Ends the receive thread, if one was started, and waits until it is gone.
void endReceiver(ClientConnection& connection);

// Takes back what an ended session left (receive thread, transport, sender, APPC
// session), so the connection can be opened again: `handle` -1, the event queue and
// reply slot empty.
void forgetSession(ClientConnection& connection);

// Block fields, read and written under `stateLock`.
uint16_t connectionKind(const ClientConnection& connection);
int32_t transportHandle(const ClientConnection& connection);
void setTransportHandle(ClientConnection& connection, int32_t handle);
uint16_t resourceCounter(const ClientConnection& connection);
void setResourceCounter(ClientConnection& connection, uint16_t counter);
std::string blockName(const ClientConnection& connection);

}  // namespace qv::rexx
