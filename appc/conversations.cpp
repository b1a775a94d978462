// The conversation table and the CPI-C rules: which call is allowed in which state,
// what it sends to the node, and how the node's frames become return codes.
#include "conversations.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "appc/node_socket.h"
#include "appc/return_codes.h"
#include "platform/runtime_paths.h"

namespace qv::appc {

// Initialize lasts from initialize until allocate. Send follows allocate or a received send right.
// Receive follows accept or prepareToReceive.
enum class ConversationState { Initialize, Send, Receive };

// Held by shared_ptr, so a call already working on a conversation keeps it, and its stream, alive
// after the table forgets it.
struct Conversation {
    ConversationState state = ConversationState::Initialize;
    std::string partnerLu;
    std::string tpName;
    // Kept until setModeName is called, where a length of 0 sets it to empty.
    std::string mode = "#INTER";
    UniqueFd stream;
    std::vector<uint8_t> record;  // the record being received, when the caller took only part of it
    // Bytes of record already handed out. holdingRecord stays true while some of it remains.
    size_t delivered = 0;
    bool holdingRecord = false;
};

namespace {

// Reads the id bytes with the first byte most significant, so trailing bytes 01 02 after zeros
// give 0x0102.
uint64_t idValue(const ConversationId id) {
    uint64_t value = 0;
    for (size_t i = 0; i < CONVERSATION_ID_SIZE; ++i) value = value << 8 | id[i];
    return value;
}

void storeId(ConversationId id, uint64_t value) {
    // The reverse of idValue: it fills the id from its last byte backward, so 258 ends in the
    // bytes 01 02.
    for (size_t i = CONVERSATION_ID_SIZE; i-- > 0; value >>= 8) id[i] = uint8_t(value & 0xFF);
}

// A name given with its length; trailing blanks are not part of it.
std::string takeName(const uint8_t* name, int32_t length) {
    std::string text(reinterpret_cast<const char*>(name), size_t(length));
    // "TPA  " with length 5 becomes "TPA". An all-blank name gives npos, and npos + 1 wraps to 0,
    // so the whole text is erased and the name becomes empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string ownNodeSocket() { return mapObjectName(NODE_PIPE_NAME, false).path; }

UniqueFd connectNode(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The sockaddr is zeroed and the path must be shorter than sun_path, so it always stays
    // NUL-terminated. An empty or too-long path, a failed socket or a failed connect each give an
    // invalid descriptor.
    if (path.empty() || path.size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path, path.c_str(), path.size());
    // SOCK_CLOEXEC keeps the descriptor out of programs started through exec.
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

// Waits until `fd` has something to read or `endFd` becomes readable, at most
// `waitLimitMs` (negative: no limit); true when the end came first. Without an end
// descriptor it returns false at once and the caller's read does the waiting.
bool endCameFirst(int fd, int endFd, int waitLimitMs) {
    if (endFd < 0) return false;
    pollfd watched[2] = {{fd, POLLIN, 0}, {endFd, POLLIN, 0}};
    int ready;
    do {
        ready = poll(watched, 2, waitLimitMs);
    } while (ready < 0 && errno == EINTR);
    // The end counts only when the stream has nothing to read: if both are readable, the data
    // wins. A time-out or a poll error returns false, and the read that follows deals with it.
    return ready > 0 && watched[0].revents == 0 && watched[1].revents != 0;
}

// The return code that ends a conversation when one of these frames (or none) arrives
// where data or status was expected.
int32_t endingCode(const FrameRead& read) {
    // A time-out gives the product-specific error. Any other outcome that is not a frame, such as
    // a closed or broken stream, gives a resource failure, as does any frame other than the two
    // deallocations.
    if (read.outcome == ReadOutcome::TimedOut) return CM_PRODUCT_SPECIFIC_ERROR;
    if (read.outcome != ReadOutcome::Frame) return CM_RESOURCE_FAILURE_NO_RETRY;
    switch (read.frame.type) {
        case FrameType::Deallocate:
            return CM_DEALLOCATED_NORMAL;
        case FrameType::DeallocateAbend:
            return CM_DEALLOCATED_ABEND;
        default:
            return CM_RESOURCE_FAILURE_NO_RETRY;
    }
}

}  // namespace

Conversations::Conversations(std::string nodeSocket, int waitLimitMs)
    : nodeSocket_(nodeSocket.empty() ? ownNodeSocket() : std::move(nodeSocket)), waitLimitMs_(waitLimitMs) {}

Conversations::~Conversations() = default;

std::shared_ptr<Conversation> Conversations::find(const ConversationId id) {
    // A null id is simply not found. The lock covers only the lookup, and the returned pointer
    // keeps the conversation alive after it is released.
    if (id == nullptr) return nullptr;
    std::lock_guard lock(mutex_);
    const auto it = table_.find(idValue(id));
    return it == table_.end() ? nullptr : it->second;
}

void Conversations::forget(const ConversationId id) {
    std::lock_guard lock(mutex_);
    // Erasing drops only the table's reference. The stream closes when the last holder lets go.
    table_.erase(idValue(id));
}

int32_t Conversations::initializing(const ConversationId id, std::shared_ptr<Conversation>& c) {
    // Sets c, which is null for an unknown id. Returns a parameter check for an unknown id and a
    // state check once the conversation has left Initialize.
    c = find(id);
    if (!c) return CM_PROGRAM_PARAMETER_CHECK;
    return c->state == ConversationState::Initialize ? CM_OK : CM_PROGRAM_STATE_CHECK;
}

int32_t Conversations::exchangeWithNode(int fd, FrameType type, std::vector<uint8_t> payload, ResultReply& reply,
                                        int endFd) {
    // A single request and reply. A failed write, an end signalled first, a time-out, a frame that
    // is not Result, or an undecodable payload all give the product-specific error. Otherwise
    // reply is filled and the node's own code is returned.
    if (!writeFrame(fd, Frame{type, std::move(payload)})) return CM_PRODUCT_SPECIFIC_ERROR;
    if (endCameFirst(fd, endFd, waitLimitMs_)) return CM_PRODUCT_SPECIFIC_ERROR;
    const FrameRead answer = readFrame(fd, waitLimitMs_);
    if (answer.outcome == ReadOutcome::TimedOut) return CM_PRODUCT_SPECIFIC_ERROR;
    const std::optional<ResultReply> decoded =
        answer.outcome == ReadOutcome::Frame && answer.frame.type == FrameType::Result ? decodeResult(answer.frame.payload)
                                                                                       : std::nullopt;
    if (!decoded) return CM_PRODUCT_SPECIFIC_ERROR;
    reply = *decoded;
    return reply.code;
}

int32_t Conversations::initialize(ConversationId id, const uint8_t symbolicDestination[8]) {
    if (id == nullptr || symbolicDestination == nullptr) return CM_PROGRAM_PARAMETER_CHECK;
    // Only an all-blank symbolic destination is accepted, so any non-blank destination is a
    // parameter check.
    if (!std::all_of(symbolicDestination, symbolicDestination + SYMBOLIC_DESTINATION_SIZE, [](uint8_t c) { return c == ' '; }))
        return CM_PROGRAM_PARAMETER_CHECK;
    std::lock_guard lock(mutex_);
    // nextId_ only grows, so ids are never reused, and a forgotten id stays unknown.
    const uint64_t value = nextId_++;
    table_.emplace(value, std::make_shared<Conversation>());
    storeId(id, value);
    return CM_OK;
}

int32_t Conversations::setPartnerLu(const ConversationId id, const uint8_t* name, int32_t length) {
    std::shared_ptr<Conversation> c;
    if (const int32_t code = initializing(id, c); code != CM_OK) return code;
    // The length must be from 1 to MAX_LU_NAME. An all-blank name trims to empty, and allocate
    // then refuses it with CM_PARAMETER_ERROR.
    if (name == nullptr || length < 1 || size_t(length) > MAX_LU_NAME) return CM_PROGRAM_PARAMETER_CHECK;
    c->partnerLu = takeName(name, length);
    return CM_OK;
}

int32_t Conversations::setTpName(const ConversationId id, const uint8_t* name, int32_t length) {
    std::shared_ptr<Conversation> c;
    if (const int32_t code = initializing(id, c); code != CM_OK) return code;
    if (name == nullptr || length < 1 || size_t(length) > MAX_TP_NAME) return CM_PROGRAM_PARAMETER_CHECK;
    c->tpName = takeName(name, length);
    return CM_OK;
}

int32_t Conversations::setModeName(const ConversationId id, const uint8_t* name, int32_t length) {
    std::shared_ptr<Conversation> c;
    if (const int32_t code = initializing(id, c); code != CM_OK) return code;
    // A length of 0 is allowed, with or without a name, and clears the mode. Any positive length
    // needs a name.
    if (length < 0 || size_t(length) > MAX_MODE_NAME || (name == nullptr && length > 0)) return CM_PROGRAM_PARAMETER_CHECK;
    c->mode = length == 0 ? std::string() : takeName(name, length);
    return CM_OK;
}

// The characteristic setters store nothing. They only confirm that the value is the one behaviour
// these conversations have, returning a parameter check otherwise, and like every setter they need
// the Initialize state.
int32_t Conversations::checkCharacteristic(const ConversationId id, bool supported) {
    std::shared_ptr<Conversation> c;
    if (const int32_t code = initializing(id, c); code != CM_OK) return code;
    return supported ? CM_OK : CM_PROGRAM_PARAMETER_CHECK;
}

int32_t Conversations::setConversationType(const ConversationId id, int32_t type) {
    return checkCharacteristic(id, type == CM_MAPPED_CONVERSATION);
}

int32_t Conversations::setSendType(const ConversationId id, int32_t type) {
    return checkCharacteristic(id, type == CM_BUFFER_DATA || type == CM_SEND_AND_FLUSH);
}

int32_t Conversations::setReceiveType(const ConversationId id, int32_t type) {
    return checkCharacteristic(id, type == CM_RECEIVE_AND_WAIT);
}

int32_t Conversations::setSyncLevel(const ConversationId id, int32_t level) { return checkCharacteristic(id, level == CM_NONE); }

int32_t Conversations::setDeallocateType(const ConversationId id, int32_t type) {
    return checkCharacteristic(id, type == CM_DEALLOCATE_SYNC_LEVEL || type == CM_DEALLOCATE_FLUSH);
}

int32_t Conversations::allocate(const ConversationId id) {
    std::shared_ptr<Conversation> c;
    if (const int32_t code = initializing(id, c); code != CM_OK) return code;
    // Both the partner LU and the TP name must be set, and blank-only names count as unset.
    if (c->partnerLu.empty() || c->tpName.empty()) return CM_PARAMETER_ERROR;
    UniqueFd stream = connectNode(nodeSocket_);
    if (!stream) return CM_PRODUCT_SPECIFIC_ERROR;
    ResultReply reply;
    const int32_t code =
        exchangeWithNode(stream.get(), FrameType::Allocate, encodeAllocate(AllocateRequest{c->tpName, c->mode, c->partnerLu, {}}), reply);
    // A failed allocate removes the conversation, so its id becomes unknown. The new stream closes
    // when the local UniqueFd goes out of scope.
    if (code != CM_OK) {
        forget(id);
        return code;
    }
    // The stream is stored and the state moved on only after the node has answered OK.
    c->stream = std::move(stream);
    c->state = ConversationState::Send;
    return CM_OK;
}

int32_t Conversations::accept(ConversationId id, const std::string& tpName, int endFd) {
    if (id == nullptr) return CM_PROGRAM_PARAMETER_CHECK;
    // The table entry and the id are written only after the node answers OK. Any failure leaves
    // the id untouched and adds nothing to the table.
    if (tpName.empty() || tpName.size() > MAX_TP_NAME) return CM_PROGRAM_PARAMETER_CHECK;
    UniqueFd stream = connectNode(nodeSocket_);
    if (!stream) return CM_PRODUCT_SPECIFIC_ERROR;
    ResultReply reply;
    // An accept that ends early closes its stream, and the node drops the waiting accept.
    const int32_t code =
        exchangeWithNode(stream.get(), FrameType::Accept, std::vector<uint8_t>(tpName.begin(), tpName.end()), reply, endFd);
    if (code != CM_OK) return code;
    auto c = std::make_shared<Conversation>();
    c->stream = std::move(stream);
    c->state = ConversationState::Receive;
    // The partner LU is taken from the node's reply, because accept has no setter for it.
    c->partnerLu = reply.partnerLu;
    c->tpName = tpName;
    std::lock_guard lock(mutex_);
    const uint64_t value = nextId_++;
    table_.emplace(value, std::move(c));
    storeId(id, value);
    return CM_OK;
}

std::string Conversations::partnerLuOf(const ConversationId id) {
    const std::shared_ptr<Conversation> c = find(id);
    return c ? c->partnerLu : std::string();
}

int32_t Conversations::send(const ConversationId id, const uint8_t* data, int32_t length) {
    const std::shared_ptr<Conversation> c = find(id);
    if (!c) return CM_PROGRAM_PARAMETER_CHECK;
    if (c->state != ConversationState::Send) return CM_PROGRAM_STATE_CHECK;
    // Allowed only in Send, with a length from 0 to MAX_RECORD. A length of 0 sends an empty Data
    // frame.
    if (length < 0 || size_t(length) > MAX_RECORD || (data == nullptr && length > 0)) return CM_PROGRAM_PARAMETER_CHECK;
    // In the send state only the news of a lost partner can be waiting.
    pollfd probe{c->stream.get(), POLLIN, 0};
    // Zero-timeout probe: anything readable, a hang-up or a poll error ends the conversation. The
    // conversation is forgotten, and the frame read is turned into a code by endingCode.
    if (poll(&probe, 1, 0) != 0) {
        forget(id);
        return endingCode(readFrame(c->stream.get(), waitLimitMs_));
    }
    Frame frame{FrameType::Data, std::vector<uint8_t>(data, data + length)};
    if (!writeFrame(c->stream.get(), frame)) {
        forget(id);
        return CM_RESOURCE_FAILURE_NO_RETRY;
    }
    return CM_OK;
}

int32_t Conversations::prepareToReceive(const ConversationId id) {
    const std::shared_ptr<Conversation> c = find(id);
    if (!c) return CM_PROGRAM_PARAMETER_CHECK;
    if (c->state != ConversationState::Send) return CM_PROGRAM_STATE_CHECK;
    // The SendRight frame hands the right to send to the partner, and the local side then waits in
    // Receive.
    if (!writeFrame(c->stream.get(), Frame{FrameType::SendRight, {}})) {
        forget(id);
        return CM_RESOURCE_FAILURE_NO_RETRY;
    }
    c->state = ConversationState::Receive;
    return CM_OK;
}

ReceiveOutcome Conversations::receive(const ConversationId id, uint8_t* buffer, int32_t requestedLength, int endFd) {
    ReceiveOutcome out;
    const std::shared_ptr<Conversation> c = find(id);
    if (!c) {
        out.code = CM_PROGRAM_PARAMETER_CHECK;
        return out;
    }
    if (c->state == ConversationState::Initialize) {
        out.code = CM_PROGRAM_STATE_CHECK;
        return out;
    }
    if (requestedLength < 0 || size_t(requestedLength) > MAX_RECORD || (buffer == nullptr && requestedLength > 0)) {
        out.code = CM_PROGRAM_PARAMETER_CHECK;
        return out;
    }
    // A receive made in Send first hands over the send right through prepareToReceive, and returns
    // that call's failure if it fails.
    if (c->state == ConversationState::Send) {
        out.code = prepareToReceive(id);
        if (out.code != CM_OK) return out;
    }
    // A new frame is read only when no partial record is held. Otherwise the rest of the held
    // record is served.
    if (!c->holdingRecord) {
        if (endCameFirst(c->stream.get(), endFd, waitLimitMs_)) {
            forget(id);
            out.code = CM_PRODUCT_SPECIFIC_ERROR;
            return out;
        }
        const FrameRead read = readFrame(c->stream.get(), waitLimitMs_);
        if (read.outcome == ReadOutcome::Frame && read.frame.type == FrameType::SendRight) {
            // The partner has handed back the right to send. No data comes with it, and
            // receivedLength stays 0.
            c->state = ConversationState::Send;
            out.statusReceived = CM_SEND_RECEIVED;
            return out;
        }
        if (read.outcome != ReadOutcome::Frame || read.frame.type != FrameType::Data) {
            out.code = endingCode(read);
            // A time-out keeps the conversation, so the caller may receive again. Every other
            // ending forgets it.
            if (read.outcome != ReadOutcome::TimedOut) forget(id);
            return out;
        }
        c->record = read.frame.payload;
        c->delivered = 0;
        c->holdingRecord = true;
    }
    // A 100-byte record read with a request of 30 gives 30, 30, 30 and then 10 bytes, and only the
    // last read is complete. An empty record gives 0 bytes marked complete.
    const size_t left = c->record.size() - c->delivered;
    const size_t taken = std::min(left, size_t(requestedLength));
    if (taken > 0) std::memcpy(buffer, c->record.data() + c->delivered, taken);
    c->delivered += taken;
    out.receivedLength = int32_t(taken);
    out.dataReceived = taken == left ? CM_COMPLETE_DATA_RECEIVED : CM_INCOMPLETE_DATA_RECEIVED;
    c->holdingRecord = taken != left;
    return out;
}

int32_t Conversations::deallocate(const ConversationId id) {
    const std::shared_ptr<Conversation> c = find(id);
    if (!c) return CM_PROGRAM_PARAMETER_CHECK;
    // Refused in Receive. In Initialize the conversation is only removed, and the node is never
    // contacted. It is forgotten before the frame is written, so even a failed write leaves the id
    // unknown.
    if (c->state == ConversationState::Receive) return CM_PROGRAM_STATE_CHECK;
    forget(id);
    if (c->state == ConversationState::Initialize) return CM_OK;
    return writeFrame(c->stream.get(), Frame{FrameType::Deallocate, {}}) ? CM_OK : CM_RESOURCE_FAILURE_NO_RETRY;
}

int32_t Conversations::flush(const ConversationId id) {
    const std::shared_ptr<Conversation> c = find(id);
    if (!c) return CM_PROGRAM_PARAMETER_CHECK;
    // send writes each frame as soon as it is called, so this only checks the id and the state.
    return c->state == ConversationState::Receive ? CM_PROGRAM_STATE_CHECK : CM_OK;
}

int32_t Conversations::abandon(const ConversationId id) {
    const std::shared_ptr<Conversation> c = find(id);
    if (!c) return CM_PROGRAM_PARAMETER_CHECK;
    // A receive or send waiting on the stream in another thread holds the conversation
    // open; shutting the stream down makes it return and the node tells the partner.
    if (c->stream) ::shutdown(c->stream.get(), SHUT_RDWR);
    forget(id);
    return CM_OK;
}

// The test connection closes at once, when the temporary is destroyed.
bool Conversations::nodeAnswers() { return connectNode(nodeSocket_).valid(); }

int32_t Conversations::definitionRequest(bool define, const std::string& name) {
    if (name.empty() || name.size() > MAX_TP_NAME) return CM_PROGRAM_PARAMETER_CHECK;
    // The single kept connection is shared by define and delete. mutex_ serializes its use,
    // together with every table access.
    std::lock_guard lock(mutex_);
    // A kept connection may belong to a node that has since restarted: then the request
    // is made once more on a fresh connection.
    const bool kept = bool(definitions_);
    // A kept connection gets two attempts and a fresh one gets one. If the node has restarted, the
    // first attempt on the stale connection fails, the connection is reset, a new one is made and
    // the request is sent again.
    for (int attempt = kept ? 2 : 1; attempt > 0; --attempt) {
        if (!definitions_) definitions_ = connectNode(nodeSocket_);
        if (!definitions_) return CM_PRODUCT_SPECIFIC_ERROR;
        ResultReply reply;
        const int32_t code = exchangeWithNode(definitions_.get(), define ? FrameType::DefineTp : FrameType::DeleteTp,
                                              std::vector<uint8_t>(name.begin(), name.end()), reply);
        // Only the product-specific error, which covers failures on the connection, leads to a
        // retry. Any other code, including the node's own refusal, is returned as it is.
        if (code != CM_PRODUCT_SPECIFIC_ERROR) return code;
        definitions_.reset();
    }
    return CM_PRODUCT_SPECIFIC_ERROR;
}

int32_t Conversations::defineTp(const std::string& name) { return definitionRequest(true, name); }

int32_t Conversations::deleteTp(const std::string& name) { return definitionRequest(false, name); }

}  // namespace qv::appc
