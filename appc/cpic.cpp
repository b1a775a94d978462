// The CPI-C entry points over the process-wide conversation table.
#include "cpic.h"

#include <cstdlib>

#include "appc/process_tables.h"
#include "appc/return_codes.h"

using namespace qv::appc;

namespace {

// The descriptor that ends this thread's waits (qvappc_end_waits_with), or -1.
thread_local int waitsEndWith = -1;

// Writes the code only when the caller gave a place for it, so a null returnCode drops the result
// without failing. Every entry point passes its code through here rather than writing it directly.
void answer(int32_t* returnCode, int32_t code) {
    if (returnCode != nullptr) *returnCode = code;
}

// A value passed by reference, or the check code when the reference is missing.
template <typename Call>
void withValue(const int32_t* value, int32_t* returnCode, Call call) {
    // The call runs only when the referenced value exists, so a missing length or characteristic
    // never reaches the table. For example, cmsct with a null conversationType answers
    // CM_PROGRAM_PARAMETER_CHECK without looking up the conversation.
    answer(returnCode, value == nullptr ? CM_PROGRAM_PARAMETER_CHECK : call(*value));
}

}  // namespace

extern "C" {

void cminit(uint8_t* conversationId, const uint8_t* symbolicDestination, int32_t* returnCode) {
    // The id buffer is not const here because initialize takes it as a writable ConversationId.
    // cmaccp is the only other entry point that passes it that way.
    answer(returnCode, processConversations().initialize(conversationId, symbolicDestination));
}

void cmspln(const uint8_t* conversationId, const uint8_t* partnerLuName, const int32_t* length, int32_t* returnCode) {
    // Only the length is dereferenced before the set call. The name pointer is passed on
    // unchecked, so any check on it belongs to setPartnerLu and the other set calls.
    withValue(length, returnCode, [&](int32_t n) { return processConversations().setPartnerLu(conversationId, partnerLuName, n); });
}

void cmstpn(const uint8_t* conversationId, const uint8_t* tpName, const int32_t* length, int32_t* returnCode) {
    withValue(length, returnCode, [&](int32_t n) { return processConversations().setTpName(conversationId, tpName, n); });
}

void cmsmn(const uint8_t* conversationId, const uint8_t* modeName, const int32_t* length, int32_t* returnCode) {
    withValue(length, returnCode, [&](int32_t n) { return processConversations().setModeName(conversationId, modeName, n); });
}

void cmsct(const uint8_t* conversationId, const int32_t* conversationType, int32_t* returnCode) {
    withValue(conversationType, returnCode, [&](int32_t v) { return processConversations().setConversationType(conversationId, v); });
}

void cmsst(const uint8_t* conversationId, const int32_t* sendType, int32_t* returnCode) {
    withValue(sendType, returnCode, [&](int32_t v) { return processConversations().setSendType(conversationId, v); });
}

void cmsrt(const uint8_t* conversationId, const int32_t* receiveType, int32_t* returnCode) {
    withValue(receiveType, returnCode, [&](int32_t v) { return processConversations().setReceiveType(conversationId, v); });
}

void cmssl(const uint8_t* conversationId, const int32_t* syncLevel, int32_t* returnCode) {
    withValue(syncLevel, returnCode, [&](int32_t v) { return processConversations().setSyncLevel(conversationId, v); });
}

void cmsdt(const uint8_t* conversationId, const int32_t* deallocateType, int32_t* returnCode) {
    withValue(deallocateType, returnCode, [&](int32_t v) { return processConversations().setDeallocateType(conversationId, v); });
}

void cmallc(const uint8_t* conversationId, int32_t* returnCode) {
    answer(returnCode, processConversations().allocate(conversationId));
}

void cmaccp(uint8_t* conversationId, int32_t* returnCode) {
    // The program name is read from the environment on every call, not stored with the
    // conversation. When QUORVANE_APPC_TP is unset, the node is never asked and the call returns
    // CM_PRODUCT_SPECIFIC_ERROR.
    const char* tpName = std::getenv("QUORVANE_APPC_TP");
    // waitsEndWith is thread_local, so a stop descriptor set by one thread ends only that thread's
    // accept.
    answer(returnCode, tpName == nullptr ? CM_PRODUCT_SPECIFIC_ERROR : processConversations().accept(conversationId, tpName, waitsEndWith));
}

void cmptr(const uint8_t* conversationId, int32_t* returnCode) {
    answer(returnCode, processConversations().prepareToReceive(conversationId));
}

void cmsend(const uint8_t* conversationId, const uint8_t* buffer, const int32_t* sendLength,
            int32_t* requestToSendReceived, int32_t* returnCode) {
    // Request-to-send is always reported as 0. It is cleared before the length check, so it is 0
    // even when the call is rejected for a missing sendLength.
    if (requestToSendReceived != nullptr) *requestToSendReceived = 0;
    withValue(sendLength, returnCode, [&](int32_t n) { return processConversations().send(conversationId, buffer, n); });
}

void cmrcv(const uint8_t* conversationId, uint8_t* buffer, const int32_t* requestedLength, int32_t* dataReceived,
           int32_t* receivedLength, int32_t* statusReceived, int32_t* requestToSendReceived, int32_t* returnCode) {
    // The four outputs that receive fills are required. requestToSendReceived is optional because
    // it is only ever 0. A missing one rejects the call before the conversation is touched, so no
    // incoming data is consumed.
    if (requestedLength == nullptr || dataReceived == nullptr || receivedLength == nullptr || statusReceived == nullptr) {
        answer(returnCode, CM_PROGRAM_PARAMETER_CHECK);
        return;
    }
    // The outcome is copied out field by field whatever its code, so the caller sees the flags and
    // length that came back with an error too.
    const ReceiveOutcome outcome = processConversations().receive(conversationId, buffer, *requestedLength, waitsEndWith);
    *dataReceived = outcome.dataReceived;
    *receivedLength = outcome.receivedLength;
    *statusReceived = outcome.statusReceived;
    if (requestToSendReceived != nullptr) *requestToSendReceived = 0;
    answer(returnCode, outcome.code);
}

void cmdeal(const uint8_t* conversationId, int32_t* returnCode) {
    answer(returnCode, processConversations().deallocate(conversationId));
}

void cmflus(const uint8_t* conversationId, int32_t* returnCode) {
    answer(returnCode, processConversations().flush(conversationId));
}

// Only the calling thread's variable changes, and -1 turns the end signal off. The descriptor is
// neither duplicated nor closed here, so the caller keeps it open while waits may use it.
void qvappc_end_waits_with(int32_t fd) { waitsEndWith = fd; }

}  // extern "C"
