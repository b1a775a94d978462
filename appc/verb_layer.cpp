// Executing VCBs: reading and writing their fields at the published offsets, turning
// them into calls on the conversation table, and its return codes into the verbs'.
#include "verb_layer.h"

#include <algorithm>
#include <cstring>

#include "appc/name_conversion.h"
#include "appc/return_codes.h"
#include "shared/byte_order.h"

namespace qv::appc {

namespace {

constexpr size_t TP_ID_SIZE = 8;
constexpr uint8_t EBCDIC_BLANK = 0x40;

// Only the return codes are stored big-endian: the primary at offset 4 and the secondary at 6. A
// caller that reads the primary with a little-endian load sees its bytes swapped, so
// AP_OK_SEND_RIGHT 0x0009 reads as 0x0900.
void setReturnCodes(uint8_t* vcb, uint16_t primary, uint32_t secondary) {
    putU16Be(vcb + 4, primary);
    putU32Be(vcb + 6, secondary);
}

// Maps a conversation-table return code to the verb's primary code. Four allocation failures
// collapse to AP_ALLOCATION_ERROR, and any code not listed here becomes AP_PARAMETER_CHECK.
uint16_t primaryFor(int32_t code) {
    switch (code) {
        case CM_OK:
            return AP_OK;
        case CM_PROGRAM_STATE_CHECK:
            return AP_STATE_CHECK;
        case CM_ALLOCATE_FAILURE_RETRY:
        case CM_SECURITY_NOT_VALID:
        case CM_TPN_NOT_RECOGNIZED:
        case CM_PARAMETER_ERROR:
            return AP_ALLOCATION_ERROR;
        case CM_DEALLOCATED_ABEND:
            return AP_DEALLOC_ABEND;
        case CM_DEALLOCATED_NORMAL:
            return AP_DEALLOC_NORMAL;
        case CM_RESOURCE_FAILURE_NO_RETRY:
            return AP_CONVERSATION_FAILURE;
        case CM_PRODUCT_SPECIFIC_ERROR:
            return AP_COMM_SUBSYSTEM_NOT_STARTED;
        default:
            return AP_PARAMETER_CHECK;
    }
}

// The secondary code carries the table code unchanged. This lets a caller tell apart outcomes that
// share a primary, such as CM_SECURITY_NOT_VALID and CM_TPN_NOT_RECOGNIZED, which both give
// AP_ALLOCATION_ERROR.
void answer(uint8_t* vcb, int32_t code) { setReturnCodes(vcb, primaryFor(code), uint32_t(code)); }

// The ASCII text of a blank-padded EBCDIC name field; empty when it is blank or holds
// a byte that is no character.
std::string nameField(const uint8_t* at, size_t width) {
    // Conversion runs on a copy, so the VCB's own bytes stay EBCDIC.
    std::string name(reinterpret_cast<const char*>(at), width);
    if (!ebcdicToAscii(reinterpret_cast<uint8_t*>(name.data()), width, CharacterSet::AE)) return {};
    // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
    // erased and the result is empty.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// The name is padded with ASCII blanks before converting, so the whole width becomes EBCDIC; a
// name longer than width is cut. If conversion fails, the field is reset to EBCDIC blanks rather
// than left half converted.
void putNameField(uint8_t* at, size_t width, const std::string& name) {
    std::memset(at, ' ', width);
    std::memcpy(at, name.data(), std::min(width, name.size()));
    if (!asciiToEbcdic(at, width, CharacterSet::AE)) std::memset(at, EBCDIC_BLANK, width);
}

// Conversation ids: 32 bits in a VCB, the table's 8-byte id (big-endian) for it.
void tableId(uint32_t conversation, uint8_t id[8]) {
    // The upper four bytes are zero, so conversation 5 becomes 00 00 00 00 00 00 00 05 and vcbId
    // reads back 5. vcbId keeps only the lower four bytes of any table id.
    std::memset(id, 0, 4);
    putU32Be(id + 4, conversation);
}

uint32_t vcbId(const uint8_t id[8]) { return getU32Be(id + 4); }

// Program ids: 8 bytes in a VCB, a big-endian counter.
uint64_t programId(const uint8_t* at) { return uint64_t(getU32Be(at)) << 32 | getU32Be(at + 4); }

// The inverse of programId: the high word comes first, so id 1 is stored as seven zero bytes
// followed by 01.
void putProgramId(uint8_t* at, uint64_t id) {
    putU32Be(at, uint32_t(id >> 32));
    putU32Be(at + 4, uint32_t(id));
}

}  // namespace

// Only a reference is kept, so the conversation table must outlive the layer.
VerbLayer::VerbLayer(Conversations& conversations) : conversations_(conversations) {}

uint32_t VerbLayer::lend(uint8_t* address, uint32_t size) {
    std::lock_guard lock(mutex_);
    // 0 doubles as the failure handle. It is returned for a null address, or when all UINT32_MAX
    // nonzero handles are lent; that second case also keeps the loop below from spinning forever.
    if (address == nullptr || lent_.size() == UINT32_MAX) return 0;
    // Handles run round, skipping 0 and those still lent, so a long-running program never runs out.
    while (nextHandle_ == 0 || lent_.count(nextHandle_) != 0) ++nextHandle_;
    const uint32_t handle = nextHandle_++;
    // The size is kept so that lentBytes can refuse a verb asking for more bytes than the caller
    // lent.
    lent_[handle] = Lent{address, size};
    return handle;
}

void VerbLayer::takeBack(uint32_t handle) {
    std::lock_guard lock(mutex_);
    // Erasing an unknown or already returned handle does nothing; the buffer itself always stays
    // the caller's.
    lent_.erase(handle);
}

uint8_t* VerbLayer::lentBytes(uint32_t handle, uint32_t size) {
    std::lock_guard lock(mutex_);
    const auto it = lent_.find(handle);
    // A handle is usable only if it was lent with at least `size` bytes. A buffer lent as 16 bytes
    // serves a 10-byte request but gives nullptr for a 20-byte one, and the verbs turn that into a
    // parameter check.
    return it == lent_.end() || it->second.size < size ? nullptr : it->second.address;
}

bool VerbLayer::startedProgram(const uint8_t* tpId) {
    std::lock_guard lock(mutex_);
    // Each conversation verb first checks its TP id here. An id from TP_STARTED or
    // RECEIVE_ALLOCATE passes until TP_ENDED erases it.
    return programs_.count(programId(tpId)) != 0;
}

uint64_t VerbLayer::startProgram() {
    std::lock_guard lock(mutex_);
    // Ids count up from 1 and are never reused; operator[] inserts an entry with no conversations.
    const uint64_t id = nextProgram_++;
    programs_[id];
    return id;
}

void VerbLayer::remember(const uint8_t* tpId, uint32_t conversation) {
    std::lock_guard lock(mutex_);
    const auto it = programs_.find(programId(tpId));
    // Conversations are recorded per program so that tpEnded can abandon them. A TP id that was
    // not started is ignored without an error.
    if (it != programs_.end()) it->second.conversations.push_back(conversation);
}

void VerbLayer::execute(uint8_t* vcb) {
    if (vcb == nullptr) return;
    // The operation code is a little-endian u16 at offset 0. An unknown code gets AP_INVALID_VERB
    // with secondary 0.
    switch (getU16Le(vcb)) {
        case VERB_DEFINE_TP:
            return defineTp(vcb);
        case VERB_DELETE_TP:
            return deleteTp(vcb);
        case VERB_TP_STARTED:
            return tpStarted(vcb);
        case VERB_TP_ENDED:
            return tpEnded(vcb);
        case VERB_RECEIVE_ALLOCATE:
            return receiveAllocate(vcb);
        case VERB_ALLOCATE:
            return allocate(vcb);
        case VERB_SEND_DATA:
            return sendData(vcb);
        case VERB_RECEIVE_AND_WAIT:
            return receiveAndWait(vcb);
        case VERB_PREPARE_TO_RECEIVE:
            return prepareToReceive(vcb);
        case VERB_DEALLOCATE:
            return deallocate(vcb);
        default:
            setReturnCodes(vcb, AP_INVALID_VERB, 0);
    }
}

void VerbLayer::defineTp(uint8_t* vcb) {
    const std::string name = nameField(vcb + 18, MAX_TP_NAME);
    // A blank or unconvertible name fails before the table is called.
    answer(vcb, name.empty() ? CM_PROGRAM_PARAMETER_CHECK : conversations_.defineTp(name));
}

void VerbLayer::deleteTp(uint8_t* vcb) {
    const std::string name = nameField(vcb + 18, MAX_TP_NAME);
    answer(vcb, name.empty() ? CM_PROGRAM_PARAMETER_CHECK : conversations_.deleteTp(name));
}

void VerbLayer::tpStarted(uint8_t* vcb) {
    // The name is only checked for presence. The new program id is written at offset 18, and the
    // conversation verbs pass it back at offset 10.
    if (nameField(vcb + 26, MAX_TP_NAME).empty()) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    putProgramId(vcb + 18, startProgram());
    answer(vcb, CM_OK);
}

void VerbLayer::tpEnded(uint8_t* vcb) {
    std::vector<uint32_t> conversations;
    {
        // The program's conversations are moved out and its entry erased under the lock. abandon
        // then runs without holding mutex_, and the id fails startedProgram from here on.
        std::lock_guard lock(mutex_);
        const auto it = programs_.find(programId(vcb + 10));
        if (it == programs_.end()) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
        conversations = std::move(it->second.conversations);
        programs_.erase(it);
    }
    for (uint32_t conversation : conversations) {
        uint8_t id[8];
        tableId(conversation, id);
        // Every recorded conversation is abandoned, whether or not it was already deallocated; the
        // outcome is not checked.
        conversations_.abandon(id);
    }
    answer(vcb, CM_OK);
}

void VerbLayer::receiveAllocate(uint8_t* vcb) {
    const std::string name = nameField(vcb + 10, MAX_TP_NAME);
    if (name.empty()) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    uint8_t id[8];
    // accept fills id with the table id of the incoming conversation. On failure no program is
    // started and nothing is recorded.
    const int32_t code = conversations_.accept(id, name);
    if (code != CM_OK) return answer(vcb, code);
    // RECEIVE_ALLOCATE starts a program itself. Its TP id goes to offset 74 and is then used to
    // record the conversation, so a later TP_ENDED on that id abandons it.
    putProgramId(vcb + 74, startProgram());
    putU32Le(vcb + 82, vcbId(id));
    // The partner LU is written back in EBCDIC at offset 128, or as blanks if it cannot be
    // converted.
    putNameField(vcb + 128, MAX_LU_NAME, conversations_.partnerLuOf(id));
    remember(vcb + 74, vcbId(id));
    answer(vcb, CM_OK);
}

void VerbLayer::allocate(uint8_t* vcb) {
    // The TP id at offset 10 must come from TP_STARTED or RECEIVE_ALLOCATE, and mode, partner TP
    // and partner LU must all be nonblank.
    if (!startedProgram(vcb + 10)) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    const std::string mode = nameField(vcb + 44, MAX_MODE_NAME);
    const std::string partnerTp = nameField(vcb + 52, MAX_TP_NAME);
    const std::string partnerLu = nameField(vcb + 155, MAX_LU_NAME);
    if (mode.empty() || partnerTp.empty() || partnerLu.empty()) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    const uint8_t blanks[SYMBOLIC_DESTINATION_SIZE] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint8_t id[8] = {};
    // The conversation starts with a blank symbolic destination. Each setter runs only while every
    // earlier step returned CM_OK; on the first failure the partly built conversation is abandoned
    // before the code is answered.
    int32_t code = conversations_.initialize(id, blanks);
    const auto text = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    if (code == CM_OK) code = conversations_.setPartnerLu(id, text(partnerLu), int32_t(partnerLu.size()));
    if (code == CM_OK) code = conversations_.setTpName(id, text(partnerTp), int32_t(partnerTp.size()));
    if (code == CM_OK) code = conversations_.setModeName(id, text(mode), int32_t(mode.size()));
    if (code == CM_OK) code = conversations_.allocate(id);
    if (code != CM_OK) {
        conversations_.abandon(id);
        return answer(vcb, code);
    }
    // The VCB receives only the lower 32 bits of the table id, as vcbId reads them.
    putU32Le(vcb + 18, vcbId(id));
    remember(vcb + 10, vcbId(id));
    answer(vcb, CM_OK);
}

void VerbLayer::sendData(uint8_t* vcb) {
    if (!startedProgram(vcb + 10)) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    // The length is a u16, so one SEND_DATA carries at most 65535 bytes. The far pointer at offset
    // 26 must be a handle lent with at least that many bytes.
    const uint16_t length = getU16Le(vcb + 24);
    const uint8_t* data = lentBytes(getU32Le(vcb + 26), length);
    if (data == nullptr) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    uint8_t id[8];
    tableId(getU32Le(vcb + 18), id);
    answer(vcb, conversations_.send(id, data, length));
}

void VerbLayer::receiveAndWait(uint8_t* vcb) {
    // The received length is cleared first, so every early failure reports 0 bytes.
    putU16Le(vcb + 30, 0);
    if (!startedProgram(vcb + 10)) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    const uint16_t maximum = getU16Le(vcb + 28);
    uint8_t* buffer = lentBytes(getU32Le(vcb + 32), maximum);
    if (buffer == nullptr) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    uint8_t id[8];
    tableId(getU32Le(vcb + 18), id);
    const ReceiveOutcome outcome = conversations_.receive(id, buffer, maximum);
    putU16Le(vcb + 30, uint16_t(outcome.receivedLength));
    // CM_OK together with CM_SEND_RECEIVED gets AP_OK_SEND_RIGHT with secondary 0, because
    // primaryFor has no case for that status. Every other outcome is mapped through answer.
    if (outcome.code == CM_OK && outcome.statusReceived == CM_SEND_RECEIVED) return setReturnCodes(vcb, AP_OK_SEND_RIGHT, 0);
    answer(vcb, outcome.code);
}

void VerbLayer::prepareToReceive(uint8_t* vcb) {
    if (!startedProgram(vcb + 10)) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    uint8_t id[8];
    tableId(getU32Le(vcb + 18), id);
    answer(vcb, conversations_.prepareToReceive(id));
}

void VerbLayer::deallocate(uint8_t* vcb) {
    if (!startedProgram(vcb + 10)) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    uint8_t id[8];
    tableId(getU32Le(vcb + 18), id);
    answer(vcb, conversations_.deallocate(id));
}

void VerbLayer::convert(uint8_t* vcb) {
    if (vcb == nullptr) return;
    if (getU16Le(vcb) != VERB_CONVERT) return setReturnCodes(vcb, AP_INVALID_VERB, 0);
    // Before any field is read, a node that does not answer gives CM_PRODUCT_SPECIFIC_ERROR, which
    // maps to AP_COMM_SUBSYSTEM_NOT_STARTED.
    if (!conversations_.nodeAnswers()) return answer(vcb, CM_PRODUCT_SPECIFIC_ERROR);
    const uint8_t direction = vcb[10];
    const uint8_t set = vcb[11];
    const uint16_t length = getU16Le(vcb + 12);
    const uint8_t* source = lentBytes(getU32Le(vcb + 14), length);
    // Source and target may be the same handle, for a CONVERT in place. Both must be lent with at
    // least length bytes.
    uint8_t* target = lentBytes(getU32Le(vcb + 18), length);
    if (direction > 1 || set > 1 || source == nullptr || target == nullptr) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    // Converting a copy and writing it back only on success leaves the target untouched when
    // conversion fails. It also lets one handle serve as both source and target.
    std::vector<uint8_t> bytes(source, source + length);
    // The check above limits set to 0 or 1 before it is cast to CharacterSet.
    const CharacterSet characterSet = CharacterSet(set);
    const bool converted = direction == 0 ? asciiToEbcdic(bytes.data(), length, characterSet)
                                          : ebcdicToAscii(bytes.data(), length, characterSet);
    if (!converted) return answer(vcb, CM_PROGRAM_PARAMETER_CHECK);
    std::memcpy(target, bytes.data(), length);
    answer(vcb, CM_OK);
}

}  // namespace qv::appc
