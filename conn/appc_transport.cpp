// The APPC transport of qvconn over the verb operations of the loaded library.
#include "conn/appc_transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/tone.h"
#include "shared/message_codes.h"
#include "shared/message_header.h"

namespace qv {

AppcTransport::~AppcTransport() { close(); }

// Later verbs only fail when the node has gone: the program keeps its window and its
// user decides when it ends. Only the definitions at attach end the process.
appc::VerbOperations AppcTransport::verbs() const { return {module_.entries(), appc::WhenNodeMissing::Fail}; }

std::string AppcTransport::open(unsigned long processId) {
    if (!module_.load()) return "the APPC library cannot be loaded: " + module_.error();
    // A library without its verb entries is never called.
    if (!module_.entries().hasVerbs()) return "the APPC library lacks its verb entries (appc, acssvc)";
    appc::VerbOperations defining(module_.entries(), appc::WhenNodeMissing::EndProcess);
    const appc::VerbOperations::PairDefined pair = defining.defineTpPair(processId);
    sendName_ = pair.sendName;
    receiveName_ = pair.receiveName;
    if (pair.sendCode != 0 || pair.receiveCode != 0) {
        verbs().deleteTpPair(sendName_, receiveName_);
        char codes[32];
        std::snprintf(codes, sizeof codes, "%04X %04X", unsigned(pair.sendCode), unsigned(pair.receiveCode));
        return "the APPC programs " + sendName_ + " and " + receiveName_ + " cannot be defined (return codes " + codes +
               ")";
    }
    defined_ = true;
    return {};
}

bool AppcTransport::acceptClient(const std::function<void(const std::string&)>& partnerNamed) {
    appc::VerbOperations verbs = this->verbs();
    const appc::ReceivedAllocate sending = verbs.receiveAllocate(sendName_, true);
    if (!adopt(sending, send_)) return false;
    if (sending.returnCode == 0) {
        if (partnerNamed) partnerNamed(sending.partnerLu);
        // The client prepares to receive on this conversation: from then on this side
        // only sends on it.
        uint16_t received = 0;
        const bool granted =
            verbs.receiveAndWait(sending.program, sending.conversation, receiveBuffer_.data(), 0, received) == 0;
        std::lock_guard<std::mutex> hold(lock_);
        sendRight_ = granted && send_.started;
    }
    const appc::ReceivedAllocate receiving = verbs.receiveAllocate(receiveName_, false);
    return adopt(receiving, receive_);
}

// Keeps an accepted conversation in the record. While closing, a conversation accepted
// too late for close() is ended here and the thread stops; a failed allocate beeps.
bool AppcTransport::adopt(const appc::ReceivedAllocate& allocated, ProgramConversation& side) {
    bool closing = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing = closing_;
        if (!closing && allocated.returnCode == 0) side = {allocated.program, allocated.conversation, true};
    }
    if (closing) {
        if (allocated.returnCode == 0) verbs().tpEnded(allocated.program);
        return false;
    }
    if (allocated.returnCode != 0) tone(ALLOCATE_FAILED_TONE_HZ, ALLOCATE_FAILED_TONE_MS);
    return true;
}

bool AppcTransport::maySend() {
    std::lock_guard<std::mutex> hold(lock_);
    return sendRight_;
}

SinkTransport AppcTransport::sinkTransport() {
    return {[this](const iovec* pieces, int) { return sendPiece(pieces[0]); }, [this] { endPrograms(); }};
}

// One SEND_DATA per piece (the header, or a payload piece of at most 4096 bytes), copied
// through the send buffer. The sink's one sender thread writes each whole message under
// its sender's lock, so no other message comes between.
long AppcTransport::sendPiece(const iovec& piece) {
    ProgramConversation to;
    {
        std::lock_guard<std::mutex> hold(lock_);
        to = send_;
    }
    if (!to.started) return -1;
    const size_t size = std::min(piece.iov_len, sendBuffer_.size());
    std::memcpy(sendBuffer_.data(), piece.iov_base, size);
    return verbs().sendData(to.program, to.conversation, sendBuffer_.data(), uint16_t(size)) == 0 ? long(size) : -1;
}

bool AppcTransport::receiveRecord(uint16_t length, uint16_t& received) {
    ProgramConversation from;
    {
        std::lock_guard<std::mutex> hold(lock_);
        from = receive_;
    }
    if (!from.started) return false;
    receiveBuffer_.fill(0);
    const uint16_t code =
        verbs().receiveAndWait(from.program, from.conversation, receiveBuffer_.data(), length, received);
    return code == 0 && received <= length;
}

bool AppcTransport::receive(Message& message) {
    uint16_t received = 0;
    if (!receiveRecord(uint16_t(MESSAGE_HEADER_SIZE), received)) return false;
    message.header = decodeHeader(receiveBuffer_.data());
    message.payload.clear();
    const uint32_t length = message.header.length;
    const bool kept = length <= MAX_SOCKET_PAYLOAD;
    if (length > 0 && kept) message.payload.assign(size_t(length) + 1, 0);
    // A payload record without bytes would leave the message unfinished for ever: the
    // client has broken the framing, and the connection ends as on a receive error.
    for (uint32_t done = 0; done < length; done += received) {
        if (!receiveRecord(uint16_t(std::min<uint32_t>(length - done, MESSAGE_PIECE)), received) || received == 0)
            return false;
        if (kept) std::memcpy(message.payload.data() + done, receiveBuffer_.data(), received);
    }
    return true;
}

void AppcTransport::endPrograms() {
    std::vector<appc::ProgramId> started;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (ProgramConversation* side : {&send_, &receive_}) {
            if (side->started) started.push_back(side->program);
            side->started = false;
        }
    }
    for (const appc::ProgramId& program : started) verbs().tpEnded(program);
}

void AppcTransport::close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (closing_) return;
        closing_ = true;
    }
    endPrograms();
    if (defined_) verbs().deleteTpPair(sendName_, receiveName_);
}

}  // namespace qv
