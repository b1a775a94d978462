// The APPC listener's accept loop over the CPI-C calls.
#include "appc_listener.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "agent/agent_messages.h"
#include "agent/client_workers.h"
#include "appc/return_codes.h"
#include "appc/verb_operations.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"

namespace qv {

namespace {

using ConversationId = std::array<uint8_t, appc::CONVERSATION_ID_SIZE>;

std::string withReturnCode(const char* format, int32_t code) {
    char text[256];
    std::snprintf(text, sizeof text, format, int(code));
    return text;
}

bool sendRecord(const appc::AppcEntries& cpic, const ConversationId& id, const uint8_t* data, size_t size) {
    const int32_t length = int32_t(size);
    int32_t requestToSend = 0;
    int32_t code = appc::CM_OK;
    cpic.cmsend(id.data(), data, &length, &requestToSend, &code);
    return code == appc::CM_OK;
}

// The hand-off's answer on the conversation: the header as one record, the block as the next.
ReplySender conversationReply(const appc::AppcEntries& cpic, const ConversationId& id) {
    return [&cpic, id](const HeaderBytes& header, const uint8_t* block) {
        return sendRecord(cpic, id, header.data(), header.size()) &&
               (block == nullptr || sendRecord(cpic, id, block, CONNECTION_BLOCK_SIZE));
    };
}

// After the answer: deallocate (the records before it arrive first), then flush, whose
// return code does not matter as the conversation has ended.
void endConversation(const appc::AppcEntries& cpic, const ConversationId& id) {
    int32_t code = appc::CM_OK;
    cpic.cmdeal(id.data(), &code);
    cpic.cmflus(id.data(), &code);
}

// Receives (32 bytes at a time, not examined) until the client gives the right to send,
// which a client's prepare-to-receive does with the first receive. A client that sends
// records first has them passed over: only with the send right can it be answered.
// Returns the first return code that is not CM_OK, or CM_OK.
int32_t awaitSendRight(const appc::AppcEntries& cpic, const ConversationId& id) {
    for (;;) {
        uint8_t received[APPC_RECEIVE_SIZE];
        const int32_t requested = APPC_RECEIVE_SIZE;
        int32_t dataReceived = 0, receivedLength = 0, statusReceived = 0, requestToSend = 0;
        int32_t code = appc::CM_OK;
        cpic.cmrcv(id.data(), received, &requested, &dataReceived, &receivedLength, &statusReceived, &requestToSend, &code);
        if (code != appc::CM_OK || statusReceived == appc::CM_SEND_RECEIVED) return code;
    }
}

// A client beyond Max Sessions: the failure header, and the conversation ends.
void refuseOverLimit(const HandoffContext& context, const appc::AppcEntries& cpic, const BlockTicket& block,
                     const ConversationId& id) {
    refuseClient(context, block, nullptr);
    HeaderBytes failure{};
    setHandoffReply(failure, HANDOFF_APPC_FAILED, 0, 0);
    conversationReply(cpic, id)(failure, nullptr);
    endConversation(cpic, id);
}

}  // namespace

std::string nameAgentProgram() {
    const char* named = std::getenv(AGENT_TP_VARIABLE);
    if (named == nullptr || *named == '\0') setenv(AGENT_TP_VARIABLE, AGENT_TP_NAME, 1);
    return std::getenv(AGENT_TP_VARIABLE);
}

bool loadAppcLibrary(appc::AppcModule& module) {
    if (!module.load()) return false;
    const appc::AppcEntries& entries = module.entries();
    return entries.hasCpic() && entries.hasVerbs() && entries.endWaitsWith != nullptr;
}

uint16_t defineAgentProgram(const appc::AppcEntries& entries) {
    const char* named = std::getenv(AGENT_TP_VARIABLE);
    const std::string name = named != nullptr && *named != '\0' ? named : AGENT_TP_NAME;
    appc::VerbOperations verbs(entries, appc::WhenNodeMissing::Fail);
    // A node that ended since an earlier definition left the library's definitions
    // stream broken; the second attempt makes a new one.
    const uint16_t code = verbs.defineTp(name);
    return code == 0 ? code : verbs.defineTp(name);
}

void runAppcListener(const HandoffContext& context, const appc::AppcEntries& cpic, int32_t maxSessions, Listener& listener,
                     const StopSignal& stop) {
    // A stop ends this thread's waits in cmaccp and cmrcv.
    cpic.endWaitsWith(stop.fd());
    ClientWorkers workers;
    for (;;) {
        if (!workers.waitForRoom(stop)) return;
        const std::optional<BlockTicket> block = context.blocks->create(KIND_APPC, Service::Appc);
        if (!block) {
            if (!sleepUnlessStopped(stop, HEAP_FULL_PAUSE_MS)) return;
            continue;
        }
        ConversationId id{};
        int32_t code = appc::CM_OK;
        cpic.cmaccp(id.data(), &code);
        if (code != appc::CM_OK) {
            context.blocks->reclaim(*block);
            if (stop.raised()) return;
            return endOnFailure(listener, context.notifications, withReturnCode(APPC_ACCEPT_FAILED_FORMAT, code));
        }
        code = awaitSendRight(cpic, id);
        if (code != appc::CM_OK) {
            context.blocks->reclaim(*block);
            if (stop.raised()) return;
            return endOnFailure(listener, context.notifications, withReturnCode(APPC_RECEIVE_FAILED_FORMAT, code));
        }
        BlockTicket admitted = *block;
        if (!context.blocks->admit(admitted, maxSessions)) {
            refuseOverLimit(context, cpic, *block, id);
            continue;
        }
        workers.start([&context, &cpic, &stop, block = admitted, id] {
            handOffConnection(context, block, HeaderBytes{}, {HANDOFF_APPC_READY, HANDOFF_APPC_FAILED, true}, -1, stop,
                              conversationReply(cpic, id));
            endConversation(cpic, id);
            // The session marks change with the new qvconn.
            if (context.notifications) context.notifications->notify(AGM_STATUS_CHANGED);
        });
    }
}

}  // namespace qv
