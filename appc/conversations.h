// The program side of the APPC layer: the conversations of one process, each a
// stream to the local node, with the CPI-C calls' rules (states, characteristics,
// return codes of return_codes.h). The C entry points of cpic.h use one process-wide
// table; tests make their own to play programs on two nodes in one process.
// Each conversation is used by one thread at a time; different conversations may be
// used by different threads at once. The two calls that wait for a partner, accept and
// receive, also end when an end descriptor given to them becomes readable (a server's
// stop signal), so a server can stop a thread that waits there.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appc/frame.h"
#include "platform/unique_fd.h"

namespace qv::appc {

struct Conversation;
using ConversationId = uint8_t[8];

struct ReceiveOutcome {
    int32_t code = 0;
    int32_t dataReceived = 0;    // CM_NO_DATA_RECEIVED, CM_COMPLETE_... or CM_INCOMPLETE_DATA_RECEIVED
    int32_t receivedLength = 0;
    int32_t statusReceived = 0;  // CM_NO_STATUS_RECEIVED or CM_SEND_RECEIVED
};

class Conversations {
public:
    // `nodeSocket`: the node's socket path; empty means this process's own node in its
    // runtime directory. `waitLimitMs` bounds every wait for the node or the partner
    // (negative: none; a wait that runs out gives CM_PRODUCT_SPECIFIC_ERROR).
    explicit Conversations(std::string nodeSocket = {}, int waitLimitMs = -1);
    ~Conversations();
    Conversations(const Conversations&) = delete;
    Conversations& operator=(const Conversations&) = delete;

    // cminit: a new conversation in the initialize state; only a blank symbolic
    // destination (8 blanks) is known.
    int32_t initialize(ConversationId id, const uint8_t symbolicDestination[8]);
    // The set calls, allowed in the initialize state only.
    int32_t setPartnerLu(const ConversationId id, const uint8_t* name, int32_t length);
    int32_t setTpName(const ConversationId id, const uint8_t* name, int32_t length);
    int32_t setModeName(const ConversationId id, const uint8_t* name, int32_t length);
    int32_t setConversationType(const ConversationId id, int32_t type);
    int32_t setSendType(const ConversationId id, int32_t type);
    int32_t setReceiveType(const ConversationId id, int32_t type);
    int32_t setSyncLevel(const ConversationId id, int32_t level);
    int32_t setDeallocateType(const ConversationId id, int32_t type);

    // cmallc: asks the node for the conversation; on success the caller may send.
    int32_t allocate(const ConversationId id);
    // cmaccp: waits for the next allocate for the program `tpName`; the conversation
    // starts in the receive state. When `endFd` (if >= 0) becomes readable first, the
    // wait ends with CM_PRODUCT_SPECIFIC_ERROR and no conversation.
    int32_t accept(ConversationId id, const std::string& tpName, int endFd = -1);
    // The partner LU of an accepted conversation ("NETA.WKS1").
    std::string partnerLuOf(const ConversationId id);

    int32_t send(const ConversationId id, const uint8_t* data, int32_t length);
    int32_t prepareToReceive(const ConversationId id);
    // cmrcv. When `endFd` (if >= 0) becomes readable before anything arrives, the
    // conversation ends (its partner sees it end abnormally) with CM_PRODUCT_SPECIFIC_ERROR.
    ReceiveOutcome receive(const ConversationId id, uint8_t* buffer, int32_t requestedLength, int endFd = -1);
    int32_t deallocate(const ConversationId id);
    int32_t flush(const ConversationId id);
    // Ends a conversation in any state without deallocating it: the partner receives
    // CM_DEALLOCATED_ABEND, and a call waiting on it in another thread returns.
    int32_t abandon(const ConversationId id);

    // True when the node answers on its socket.
    bool nodeAnswers();

    // Program definitions at the node (for programs that accept conversations): they
    // last until deleted or until this table goes.
    int32_t defineTp(const std::string& name);
    int32_t deleteTp(const std::string& name);

private:
    std::shared_ptr<Conversation> find(const ConversationId id);
    void forget(const ConversationId id);
    int32_t definitionRequest(bool define, const std::string& name);
    // The conversation in `c`, and CM_OK when it is in the initialize state.
    int32_t initializing(const ConversationId id, std::shared_ptr<Conversation>& c);
    int32_t checkCharacteristic(const ConversationId id, bool supported);
    // Sends a request frame and reads the node's Result; CM_PRODUCT_SPECIFIC_ERROR when
    // `endFd` (if >= 0) becomes readable before the answer.
    int32_t exchangeWithNode(int fd, FrameType type, std::vector<uint8_t> payload, ResultReply& reply, int endFd = -1);

    std::string nodeSocket_;
    int waitLimitMs_;
    std::mutex mutex_;
    std::map<uint64_t, std::shared_ptr<Conversation>> table_;
    uint64_t nextId_ = 1;
    UniqueFd definitions_;  // the stream that holds this table's program definitions (under mutex_)
};

}  // namespace qv::appc
