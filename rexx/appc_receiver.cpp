// The APPC receive thread of a connection: the CPI-C hand-off with the agent, the two
// session conversations, the receive loop, the take-down, and SEND_DATA for the
// connection's message sender; see appc_receiver.h.
#include "rexx/appc_receiver.h"

#include <sys/timerfd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "appc/appc_module.h"
#include "appc/return_codes.h"
#include "appc/verb_operations.h"
#include "platform/message_channel.h"
#include "platform/unique_fd.h"
#include "rexx/receive_loop.h"
#include "rexx/transport.h"
#include "shared/byte_order.h"
#include "shared/message_codes.h"

namespace qv::rexx {

// One APPC session: the loaded library and what the set-up made with it.
struct AppcSession {
    appc::AppcModule module;
    std::optional<appc::VerbOperations> verbs;  // once the library is loaded
    std::string luName;
    std::string modeName;  // "#INTER  " when WinInit was given none
    std::string receivingName, sendingName;  // "QUORVANE.p.RECV.REXX", "QUORVANE.p.SEND.REXX"
    appc::ProgramId receiving{}, sending{};
    uint32_t receiveConversation = 0, sendConversation = 0;

    // What exists of the session, between the receive thread and interruptAppcReceiver.
    std::mutex partsLock;
    bool defined = false;  // DEFINE_TP of the two names was issued
    bool receivingStarted = false, sendingStarted = false;
    bool receiveAllocated = false;

    // One SEND_DATA at a time on the send conversation, and none once it has ended.
    mutable std::mutex sendLock;
    bool sendOpen = false;
    uint16_t lastFailure = 0;
};

namespace {

constexpr char AGENT_PROGRAM[] = "QUORVANE";
constexpr char DEFAULT_MODE[] = "#INTER  ";
constexpr char CLIENT_SUFFIX[] = ".REXX";
constexpr size_t PROGRAM_NAME_FIELD = 64;
constexpr int32_t SYMBOLIC_DESTINATION_LENGTH = 8;
// The pauses that let qvconn take each step of the set-up before the next one.
constexpr auto SETTLE = std::chrono::milliseconds(100);

// The connection whose receive thread holds this process's APPC session, if any.
std::atomic<ClientConnection*> sessionHolder{nullptr};

void giveSessionBack(ClientConnection& connection) {
    ClientConnection* holder = &connection;
    sessionHolder.compare_exchange_strong(holder, nullptr);
}

// At the end of the process a receive thread that still holds the session must end
// while the library it waits in is still there. This is made once a session is open,
// after the library's own tables, so that the end of the process runs it before theirs.
struct SessionEndsFirst {
    ~SessionEndsFirst() {
        if (ClientConnection* holder = sessionHolder.load()) endReceiver(*holder);
    }
};

void endSessionFirstAtExit() { static SessionEndsFirst guard; }

// Bounds this thread's CPI-C waits by the hand-off limit: the library ends them when the
// timer given to it expires.
class HandOffLimit {
public:
    HandOffLimit(const appc::AppcEntries& cpic, int limitMs)
        : cpic_(cpic), timer_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
        if (!timer_ || cpic_.endWaitsWith == nullptr) return;
        itimerspec expiry{};
        expiry.it_value.tv_sec = limitMs / 1000;
        expiry.it_value.tv_nsec = long(limitMs % 1000) * 1000000L;
        if (timerfd_settime(timer_.get(), 0, &expiry, nullptr) == 0) cpic_.endWaitsWith(timer_.get());
    }
    ~HandOffLimit() {
        if (cpic_.endWaitsWith != nullptr) cpic_.endWaitsWith(-1);
    }
    HandOffLimit(const HandOffLimit&) = delete;
    HandOffLimit& operator=(const HandOffLimit&) = delete;

private:
    const appc::AppcEntries& cpic_;
    UniqueFd timer_;
};

// Receives `size` bytes with cmrcv, each call going on at the next unread byte, until all
// are in, a call fails, or one brings nothing. Returns the last return code; `got` is
// the number of bytes that arrived.
int32_t receiveInto(const appc::AppcEntries& cpic, const uint8_t* conversation, uint8_t* into, int32_t size,
                    int32_t& got) {
    got = 0;
    int32_t rc = appc::CM_OK;
    while (got < size) {
        const int32_t requested = size - got;
        int32_t dataReceived = 0, length = 0, status = 0, requestToSend = 0;
        cpic.cmrcv(conversation, into + got, &requested, &dataReceived, &length, &status, &requestToSend, &rc);
        got += std::clamp(length, 0, requested);
        if (rc != appc::CM_OK || length <= 0) break;
    }
    return rc;
}

// The hand-off conversation; ending it leaves nothing of it in the library.
class HandOffConversation {
public:
    explicit HandOffConversation(const appc::AppcEntries& cpic) : cpic_(cpic) {}
    ~HandOffConversation() {
        int32_t rc = appc::CM_OK;
        cpic_.cmdeal(id, &rc);
        if (rc != appc::CM_PROGRAM_STATE_CHECK) return;
        // Still receiving: the agent's deallocation comes next, and ends it.
        const int32_t nothing = 0;
        int32_t dataReceived = 0, length = 0, status = 0, requestToSend = 0;
        cpic_.cmrcv(id, nullptr, &nothing, &dataReceived, &length, &status, &requestToSend, &rc);
        cpic_.cmdeal(id, &rc);
    }
    HandOffConversation(const HandOffConversation&) = delete;
    HandOffConversation& operator=(const HandOffConversation&) = delete;

    uint8_t id[appc::CONVERSATION_ID_SIZE] = {};

private:
    const appc::AppcEntries& cpic_;
};

// The agent's block becomes the connection's; the partner LU and mode name that WinInit
// recorded stay, and `handle` stays -1 until the session is open.
void adoptBlock(ClientConnection& connection, const BlockBytes& received) {
    std::lock_guard hold(connection.stateLock);
    ConnectionBlock adopted = decodeBlock(received.data());
    adopted.handle = NO_TRANSPORT;
    adopted.name = decodeBlock(connection.block.data()).name;
    encodeBlock(adopted, connection.block.data());
}

// The hand-off with the agent through CPI-C: allocates a conversation with its program,
// gives it the right to send, and receives its answer (16-byte header, then the 130-byte
// block). Returns qvconn's process id with the block adopted; nothing when the agent
// refused or a call failed (told on standard error).
std::optional<uint16_t> takeHandOff(ClientConnection& connection, const AppcSession& session) {
    const appc::AppcEntries& cpic = session.module.entries();
    const HandOffLimit limit(cpic, handOffWaitMs());
    HandOffConversation conversation(cpic);
    const uint8_t* id = conversation.id;
    const uint8_t blanks[SYMBOLIC_DESTINATION_LENGTH] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    int32_t rc = appc::CM_OK;
    cpic.cminit(conversation.id, blanks, &rc);
    if (rc != appc::CM_OK) {
        std::fprintf(stderr, "Error: CMINIT RC=%d\n", rc);
        return std::nullopt;
    }

    const auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
    std::string program(PROGRAM_NAME_FIELD, ' ');
    program.replace(0, std::strlen(AGENT_PROGRAM), AGENT_PROGRAM);
    const int32_t luLength = int32_t(session.luName.size());
    const int32_t programLength = int32_t(std::strlen(AGENT_PROGRAM));
    const int32_t modeLength = int32_t(session.modeName.size());
    const int32_t mapped = appc::CM_MAPPED_CONVERSATION, sendAndFlush = appc::CM_SEND_AND_FLUSH,
                  receiveAndWait = appc::CM_RECEIVE_AND_WAIT, syncNone = appc::CM_NONE,
                  deallocateFlush = appc::CM_DEALLOCATE_FLUSH;
    struct Call {
        const char* name;
        bool namesPartner;  // its message shows the partner LU name
        std::function<void()> run;
    };
    const Call calls[] = {
        {"CMSPLN", true, [&] { cpic.cmspln(id, bytes(session.luName), &luLength, &rc); }},
        {"CMSTPN", false, [&] { cpic.cmstpn(id, bytes(program), &programLength, &rc); }},
        {"CMSMN", false, [&] { cpic.cmsmn(id, bytes(session.modeName), &modeLength, &rc); }},
        {"CMSCT", false, [&] { cpic.cmsct(id, &mapped, &rc); }},
        {"CMSST", false, [&] { cpic.cmsst(id, &sendAndFlush, &rc); }},
        {"CMSRT", false, [&] { cpic.cmsrt(id, &receiveAndWait, &rc); }},
        {"CMSSL", false, [&] { cpic.cmssl(id, &syncNone, &rc); }},
        {"CMSDT", false, [&] { cpic.cmsdt(id, &deallocateFlush, &rc); }},
        {"CMALLC", false, [&] { cpic.cmallc(id, &rc); }},
        {"CMPTR", false, [&] { cpic.cmptr(id, &rc); }},
    };
    for (const Call& call : calls) {
        rc = appc::CM_OK;
        call.run();
        if (rc == appc::CM_OK) continue;
        if (call.namesPartner) {
            std::fprintf(stderr, "Error: %s [%s] RC=%d\n", call.name, session.luName.c_str(), rc);
        } else {
            std::fprintf(stderr, "Error: %s RC=%d\n", call.name, rc);
        }
        return std::nullopt;
    }

    HeaderBytes headerBytes{};
    int32_t got = 0;
    rc = receiveInto(cpic, id, headerBytes.data(), int32_t(headerBytes.size()), got);
    if (rc != appc::CM_OK || got != int32_t(headerBytes.size())) {
        std::fprintf(stderr, "Error: CMRCV #1 RC=%d\n", rc);
        return std::nullopt;
    }
    const MessageHeader header = decodeHeader(headerBytes.data());
    if (header.code != HANDOFF_APPC_READY) return std::nullopt;
    BlockBytes block{};
    rc = receiveInto(cpic, id, block.data(), int32_t(block.size()), got);
    if ((rc != appc::CM_OK && rc != appc::CM_DEALLOCATED_NORMAL) || got != int32_t(block.size())) {
        std::fprintf(stderr, "Error: CMRCV #2 RC=%d\n", rc);
        return std::nullopt;
    }
    // A block that is not an APPC connection block is no ready answer.
    if (!hasBlockSignature(block.data()) || decodeBlock(block.data()).kind != KIND_APPC) return std::nullopt;
    adoptBlock(connection, block);
    return header.param16;
}

bool verbFailed(const char* verb, uint16_t storedCode) {
    std::fprintf(stderr, "Error: %s RC=%04x\n", verb, unsigned(storedCode));
    return false;
}

// Opens the two session conversations with qvconn's programs for process id `p`.
// Failures are told on standard error; what was made stays for the take-down.
bool openConversations(AppcSession& s, uint16_t p) {
    appc::VerbOperations& verbs = *s.verbs;
    const std::string partnerSend = appc::sendProgramName(p);
    const std::string partnerReceive = appc::receiveProgramName(p);
    // Each part is noted as soon as it exists, for the take-down.
    const auto made = [&s](bool& part) {
        std::lock_guard hold(s.partsLock);
        part = true;
    };
    s.receivingName = partnerReceive + CLIENT_SUFFIX;
    s.sendingName = partnerSend + CLIENT_SUFFIX;
    made(s.defined);
    if (const uint16_t code = verbs.startTp(s.receivingName, s.receiving)) return verbFailed("APINIT", code);
    made(s.receivingStarted);
    if (const uint16_t code = verbs.allocate(s.receiving, s.modeName, partnerSend, s.luName, s.receiveConversation))
        return verbFailed("APALLC", code);
    made(s.receiveAllocated);
    if (const uint16_t code = verbs.prepareToReceive(s.receiving, s.receiveConversation)) return verbFailed("CHGDIR", code);
    std::this_thread::sleep_for(SETTLE);
    if (const uint16_t code = verbs.startTp(s.sendingName, s.sending)) return verbFailed("APINIT", code);
    made(s.sendingStarted);
    if (const uint16_t code = verbs.allocate(s.sending, s.modeName, partnerReceive, s.luName, s.sendConversation))
        return verbFailed("APALLC", code);
    std::lock_guard hold(s.sendLock);
    s.sendOpen = true;
    return true;
}

// Takes the session down, as far as it exists: deallocates both conversations, ends both
// programs and deletes their definitions; `handle` becomes -1 and the process's session
// is free again.
void takeDown(ClientConnection& connection, AppcSession& s) {
    appc::VerbOperations& verbs = *s.verbs;
    {
        std::lock_guard hold(s.partsLock);
        // The receive conversation, still receiving, refuses this; ending its program ends it.
        if (s.receiveAllocated) verbs.deallocate(s.receiving, s.receiveConversation);
        {
            std::lock_guard sending(s.sendLock);
            if (s.sendOpen) verbs.deallocate(s.sending, s.sendConversation);
            s.sendOpen = false;
        }
        if (s.receivingStarted) verbs.tpEnded(s.receiving);
        if (s.sendingStarted) verbs.tpEnded(s.sending);
        if (s.defined) verbs.deleteTpPair(s.sendingName, s.receivingName);
        s.defined = s.receivingStarted = s.sendingStarted = s.receiveAllocated = false;
    }
    setTransportHandle(connection, NO_TRANSPORT);
    giveSessionBack(connection);
}

// One SEND_DATA per piece of a message (the header, or a payload piece of at most 4096
// bytes), so qvconn receives each as one record.
WriteFn sessionWriter(std::shared_ptr<AppcSession> session) {
    return [session](const iovec* pieces, int count) -> long {
        long written = 0;
        std::lock_guard hold(session->sendLock);
        for (int i = 0; i < count; ++i) {
            if (!session->sendOpen) break;
            const uint16_t code = session->verbs->sendData(session->sending, session->sendConversation,
                                                           static_cast<const uint8_t*>(pieces[i].iov_base),
                                                           uint16_t(pieces[i].iov_len));
            if (code != 0) {
                // The conversation has ended: nothing more goes on it.
                session->lastFailure = code;
                session->sendOpen = false;
                break;
            }
            written += long(pieces[i].iov_len);
        }
        return written > 0 ? written : -1;
    };
}

// The next message on the receive conversation: one record of at most 16 bytes as its
// header, then, for a length of 1 to 32768, the payload in records of at most 4096 bytes;
// a longer payload is received and dropped, and the message comes without it. A record
// that brings no data cuts the message off.
ReceiveStatus receiveMessage(AppcSession& s, Message& out) {
    appc::VerbOperations& verbs = *s.verbs;
    HeaderBytes header{};
    uint16_t received = 0;
    if (verbs.receiveAndWait(s.receiving, s.receiveConversation, header.data(), uint16_t(header.size()), received) != 0)
        return ReceiveStatus::Ended;
    out.header = decodeHeader(header.data());
    out.payload.clear();
    const uint32_t length = out.header.length;
    if (length == 0) return ReceiveStatus::Message;
    const bool kept = length <= MAX_SOCKET_PAYLOAD;
    std::vector<uint8_t> dropped;
    if (kept) {
        out.payload.assign(size_t(length) + 1, 0);
    } else {
        dropped.resize(MESSAGE_PIECE);
    }
    for (uint32_t done = 0; done < length;) {
        const uint16_t piece = uint16_t(std::min<uint32_t>(length - done, MESSAGE_PIECE));
        uint8_t* into = kept ? out.payload.data() + done : dropped.data();
        if (verbs.receiveAndWait(s.receiving, s.receiveConversation, into, piece, received) != 0 || received == 0) {
            out.payload.clear();
            return ReceiveStatus::PayloadCut;
        }
        done += std::min(received, piece);
    }
    return ReceiveStatus::Message;
}

// Loads the library, takes the hand-off and opens the session conversations. True when
// the session is open; otherwise what was made of it is taken down again.
bool setUpSession(ClientConnection& connection, const std::shared_ptr<AppcSession>& session) {
    AppcSession& s = *session;
    if (!s.module.load() || !s.module.entries().hasCpic() || !s.module.entries().hasVerbs()) {
        std::fputs("Error: No RunTime\n", stderr);
        return false;
    }
    s.verbs.emplace(s.module.entries(), appc::WhenNodeMissing::Fail);
    const std::optional<uint16_t> processId = takeHandOff(connection, s);
    if (!processId) return false;
    std::this_thread::sleep_for(SETTLE);
    if (!openConversations(s, *processId)) {
        takeDown(connection, s);
        return false;
    }
    std::lock_guard hold(connection.stateLock);
    putU32Le(connection.block.data() + block_offset::handle, s.sendConversation);
    connection.sender = std::make_unique<MessageSender>(sessionWriter(session));
    return true;
}

void appcReceiver(ClientConnection* connection, std::shared_ptr<AppcSession> session) {
    if (!setUpSession(*connection, session)) {
        giveSessionBack(*connection);
        connection->setUp.post();
        return;
    }
    connection->events.markStarted();
    connection->reply.markStarted();
    endSessionFirstAtExit();
    connection->setUp.post();

    AppcSession& s = *session;
    const ReceiveSide side{[&s](Message& message) { return receiveMessage(s, message); },
                           [connection, &s] { takeDown(*connection, s); }};
    const bool closedByPeer = receiveUntilClosed(*connection, side);
    receiverEnded(*connection);
    if (!closedByPeer) return;
    // qvconn closed the connection: the session stays until WinClose (or WinTerm) lets go.
    connection->letGo.wait(WAIT_FOREVER);
    takeDown(*connection, s);
}

}  // namespace

bool openAppcTransport(ClientConnection& connection) {
    ClientConnection* holder = sessionHolder.load();
    const bool ownOpen = transportHandle(connection) != NO_TRANSPORT && !connection.closeSent;
    if (ownOpen || (holder != nullptr && holder != &connection && !holder->closeSent)) {
        std::fputs("Error: APPC connection already open\n", stderr);
        return false;
    }
    // A connection that WinClose closed gives its session up now, whether or not qvconn
    // has answered yet.
    if (holder != nullptr && holder != &connection) endReceiver(*holder);
    forgetSession(connection);
    connection.closeSent = false;

    auto session = std::make_shared<AppcSession>();
    {
        std::lock_guard hold(connection.stateLock);
        const ConnectionBlock block = decodeBlock(connection.block.data());
        session->luName = block.nameText();
        session->modeName = block.modeNameText();
    }
    if (session->modeName.empty()) session->modeName = DEFAULT_MODE;
    connection.appc = session;
    sessionHolder.store(&connection);
    connection.setUp.reset();
    connection.letGo.reset();
    connection.receiver = std::thread(appcReceiver, &connection, session);
    // The set-up's waits end at the hand-off limit, and the thread always posts.
    connection.setUp.wait(WAIT_FOREVER);
    return transportHandle(connection) != NO_TRANSPORT;
}

uint16_t lastSendFailure(const AppcSession& session) {
    std::lock_guard hold(session.sendLock);
    return session.lastFailure;
}

void interruptAppcReceiver(AppcSession& session) {
    std::lock_guard hold(session.partsLock);
    if (!session.receivingStarted) return;
    session.verbs->tpEnded(session.receiving);
    session.receivingStarted = false;
}

}  // namespace qv::rexx
