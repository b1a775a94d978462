// The CPI-C client of the agent's APPC tests.
#include "appc_client.h"

#include <sys/timerfd.h>

#include <array>
#include <cstring>

#include "appc/return_codes.h"
#include "platform/unique_fd.h"
#include "shared/byte_order.h"

namespace qvtest {

namespace {

using qv::appc::CM_OK;

// Sizes in bytes of the hand-off header and the connection block; a header whose length field
// equals READY_LENGTH announces that a block follows.
constexpr size_t HEADER_SIZE = 16;
constexpr size_t BLOCK_SIZE = 130;
constexpr uint32_t READY_LENGTH = 130;

// Ends the calling thread's waits in the library once `timeoutMs` have passed (a timer
// descriptor becomes readable then), for as long as it exists.
class WaitBound {
public:
    // Only it_value is set, so the timer fires once; for example timeoutMs 2500 gives 2 s and
    // 500000000 ns.
    WaitBound(const qv::appc::AppcEntries& cpic, int timeoutMs)
        : cpic_(cpic), timer_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {
        itimerspec at{};
        at.it_value.tv_sec = timeoutMs / 1000;
        at.it_value.tv_nsec = long(timeoutMs % 1000) * 1000000L;
        timerfd_settime(timer_.get(), 0, &at, nullptr);
        cpic_.endWaitsWith(timer_.get());
    }
    // The destructor body runs before timer_ is destroyed, so the library is told to stop using
    // the descriptor while it is still open.
    ~WaitBound() { cpic_.endWaitsWith(-1); }
    WaitBound(const WaitBound&) = delete;
    WaitBound& operator=(const WaitBound&) = delete;

private:
    // Held by reference: the entries must outlive the bound.
    const qv::appc::AppcEntries& cpic_;
    qv::UniqueFd timer_;
};

}  // namespace

// cminit ... cmallc as the REXX side sets up the hand-off conversation.
int32_t allocateConversation(const qv::appc::AppcEntries& cpic, ConversationId& id, const std::string& lu) {
    // A blank symbolic destination, so the partner LU, program and mode are all set explicitly
    // afterwards.
    const uint8_t blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    int32_t code = CM_OK;
    cpic.cminit(id.data(), blanks, &code);
    if (code != CM_OK) return code;
    const int32_t luLength = int32_t(lu.size());
    cpic.cmspln(id.data(), reinterpret_cast<const uint8_t*>(lu.data()), &luLength, &code);
    if (code != CM_OK) return code;
    // The program field is blank-padded to 64 bytes, but only its first 8 bytes are passed as the
    // name's length.
    uint8_t program[64];
    std::memset(program, ' ', sizeof program);
    std::memcpy(program, "QUORVANE", 8);
    const int32_t programLength = 8;
    cpic.cmstpn(id.data(), program, &programLength, &code);
    if (code != CM_OK) return code;
    const int32_t modeLength = 8;
    cpic.cmsmn(id.data(), reinterpret_cast<const uint8_t*>("#INTER  "), &modeLength, &code);
    if (code != CM_OK) return code;
    using Set = void (*)(const uint8_t*, const int32_t*, int32_t*);
    // Applied in table order; the first code that is not CM_OK is returned and the later
    // characteristics stay unset.
    const struct {
        Set set;
        int32_t value;
    } characteristics[] = {{cpic.cmsct, qv::appc::CM_MAPPED_CONVERSATION}, {cpic.cmsst, qv::appc::CM_SEND_AND_FLUSH},
                           {cpic.cmsrt, qv::appc::CM_RECEIVE_AND_WAIT},    {cpic.cmssl, qv::appc::CM_NONE},
                           {cpic.cmsdt, qv::appc::CM_DEALLOCATE_FLUSH}};
    for (const auto& characteristic : characteristics) {
        characteristic.set(id.data(), &characteristic.value, &code);
        if (code != CM_OK) return code;
    }
    cpic.cmallc(id.data(), &code);
    return code;
}

namespace {

// Receives `size` bytes, continuing at the next unread byte until all are in; `into`
// holds what arrived.
int32_t receiveExactly(const qv::appc::AppcEntries& cpic, const ConversationId& id, std::vector<uint8_t>& into,
                       size_t size) {
    // The buffer is sized first so each receive writes in place at the next unfilled byte.
    into.assign(size, 0);
    size_t filled = 0;
    while (filled < size) {
        // The request shrinks by what already arrived: a 16-byte header that comes as 10 bytes is
        // followed by a request for 6.
        const int32_t requested = int32_t(size - filled);
        int32_t dataReceived = 0, receivedLength = 0, statusReceived = 0, requestToSend = 0, code = CM_OK;
        cpic.cmrcv(id.data(), into.data() + filled, &requested, &dataReceived, &receivedLength, &statusReceived,
                   &requestToSend, &code);
        filled += size_t(receivedLength);
        // A receive that brings no data (only status) ends the piece short.
        if (code != CM_OK || receivedLength == 0) {
            // Trimming to what arrived leaves a short header, whose accessors then give 0.
            into.resize(filled);
            return code;
        }
    }
    return CM_OK;
}

}  // namespace

// Each accessor gives 0 unless the whole 16-byte header arrived; the fields sit at byte 0, 4, 10
// and 12, and bytes 8 and 9 are not read here.
uint32_t AppcReply::code() const { return header.size() == HEADER_SIZE ? qv::getU32Le(header.data()) : 0; }
uint32_t AppcReply::length() const { return header.size() == HEADER_SIZE ? qv::getU32Be(header.data() + 4) : 0; }
uint16_t AppcReply::param16() const { return header.size() == HEADER_SIZE ? qv::getU16Be(header.data() + 10) : 0; }
uint32_t AppcReply::param32() const { return header.size() == HEADER_SIZE ? qv::getU32Le(header.data() + 12) : 0; }

AppcReply askForConnection(const qv::appc::AppcEntries& cpic, const std::string& lu, int timeoutMs) {
    // Lives through every call below; a step that is not reached leaves its code in the reply at
    // -1.
    const WaitBound bound(cpic, timeoutMs);
    AppcReply reply;
    ConversationId id{};
    reply.allocateCode = allocateConversation(cpic, id, lu);
    if (reply.allocateCode != CM_OK) return reply;
    int32_t code = CM_OK;
    cpic.cmptr(id.data(), &code);
    if (code != CM_OK) return reply;
    reply.headerCode = receiveExactly(cpic, id, reply.header, HEADER_SIZE);
    if (reply.headerCode != CM_OK) return reply;
    // Failure replies carry length 0, so no block is read and blockCode stays -1.
    if (reply.length() == READY_LENGTH) reply.blockCode = receiveExactly(cpic, id, reply.block, BLOCK_SIZE);
    std::vector<uint8_t> more;
    // The byte is not wanted as data: the code of this receive tells how the agent ended the
    // conversation.
    reply.endCode = receiveExactly(cpic, id, more, 1);
    return reply;
}

}  // namespace qvtest
