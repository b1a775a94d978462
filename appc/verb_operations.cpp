// Filling, executing and reading the verb control blocks, field by field.
#include "verb_operations.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shared/byte_order.h"

namespace qv::appc {

namespace {

// Every VCB built by newVcb carries this at offset 2. CONVERT builds its own VCB and leaves that
// byte 0.
constexpr uint8_t MAPPED = 1;  // the operation extension of a mapped-conversation verb
constexpr size_t TP_NAME_FIELD = 64;
constexpr size_t MODE_NAME_FIELD = 8;
// Widths of the blank-padded name fields, as putName pads them.
constexpr size_t LU_NAME_FIELD = 17;
constexpr uint8_t TO_EBCDIC = 0;
constexpr uint8_t TO_ASCII = 1;
constexpr uint8_t SET_AE = 0;
constexpr uint8_t SET_A = 1;
constexpr uint8_t EBCDIC_PERIOD = 0x4B;
constexpr uint8_t EBCDIC_AT = 0x7C;
// Exit status when CONVERT reports the subsystem not started and whenNodeMissing_ is EndProcess.
constexpr int EXIT_NODE_MISSING = 8;

// Verb codes.
constexpr uint16_t ALLOCATE = 0x01;
constexpr uint16_t DEALLOCATE = 0x05;
constexpr uint16_t PREPARE_TO_RECEIVE = 0x0A;
constexpr uint16_t RECEIVE_AND_WAIT = 0x0B;
constexpr uint16_t SEND_DATA = 0x0F;
constexpr uint16_t TP_ENDED = 0x13;
constexpr uint16_t TP_STARTED = 0x14;
constexpr uint16_t RECEIVE_ALLOCATE = 0x16;
constexpr uint16_t CONVERT = 0x1A;
constexpr uint16_t DEFINE_TP = 0x30;
constexpr uint16_t DELETE_TP = 0x31;

// The VCB is zero-filled, so every field not set reads as 0. The verb code is written
// little-endian at offset 0.
std::vector<uint8_t> newVcb(uint16_t verb, size_t length) {
    std::vector<uint8_t> vcb(length, 0);
    putU16Le(vcb.data(), verb);
    vcb[2] = MAPPED;
    return vcb;
}

// Reads the big-endian primary with a little-endian load, giving the stored form: 0 stays 0,
// 0x0009 becomes 0x0900 and 0xF012 becomes 0x12F0.
uint16_t storedPrimary(const std::vector<uint8_t>& vcb) { return getU16Le(vcb.data() + 4); }

// Folds the send-right outcome into success; every other stored code passes through unchanged.
uint16_t dataVerbCode(uint16_t stored) { return stored == STORED_OK_SEND_RIGHT ? 0 : stored; }

std::string programName(const char* role, unsigned long processId) {
    // Process id 70000 gives 70000 % 65536 = 4464, so "QUORVANE.4464.SEND". Two process ids 65536
    // apart get the same names.
    return "QUORVANE." + std::to_string(processId % 65536) + "." + role;
}

// A buffer of the caller lent to the library for the length of one verb, so a far
// pointer field can stand for it.
class LentBuffer {
public:
    // At least 16 bytes are lent, even for a 0-byte request. handle_ is initialised from bytes_,
    // which works only because bytes_ is declared before handle_. A refused loan leaves handle 0,
    // which callers must check.
    LentBuffer(const AppcEntries& entries, size_t size)
        : entries_(entries), bytes_(std::max<size_t>(size, 16), 0),
          handle_(entries.lend(bytes_.data(), uint32_t(bytes_.size()))) {}
    ~LentBuffer() {
        if (handle_ != 0) entries_.takeBack(handle_);
    }
    // A copy would take the same loan back twice.
    LentBuffer(const LentBuffer&) = delete;
    LentBuffer& operator=(const LentBuffer&) = delete;

    uint32_t handle() const { return handle_; }
    uint8_t* data() { return bytes_.data(); }

private:
    const AppcEntries& entries_;
    std::vector<uint8_t> bytes_;
    uint32_t handle_;
};

// A stored primary return code for a verb that could not be issued: the library has
// no room left to lend a buffer. The layer fails that verb alone.
constexpr uint16_t STORED_PARAMETER_CHECK = 0x0100;

}  // namespace

std::string sendProgramName(unsigned long processId) { return programName("SEND", processId); }
std::string receiveProgramName(unsigned long processId) { return programName("RECV", processId); }

VerbOperations::VerbOperations(const AppcEntries& entries, WhenNodeMissing whenNodeMissing)
    : entries_(entries), whenNodeMissing_(whenNodeMissing) {}

uint16_t VerbOperations::execute(uint8_t* vcb) {
    // The library writes its return codes into the same VCB. Reading them little-endian returns
    // the primary in stored form.
    entries_.appc(vcb);
    return getU16Le(vcb + 4);
}

uint16_t VerbOperations::convert(uint8_t* bytes, uint16_t count, uint8_t direction, uint8_t characterSet) {
    // The caller's bytes are lent directly, without a copy, and the same handle serves as both
    // source and target.
    const uint32_t handle = entries_.lend(bytes, count);
    // A refused loan is reported as a stored parameter check without calling acssvc.
    if (handle == 0) return STORED_PARAMETER_CHECK;
    std::vector<uint8_t> vcb(CONVERT_VCB, 0);
    putU16Le(vcb.data(), CONVERT);
    vcb[10] = direction;
    vcb[11] = characterSet;
    putU16Le(vcb.data() + 12, count);
    putU32Le(vcb.data() + 14, handle);
    putU32Le(vcb.data() + 18, handle);
    entries_.acssvc(vcb.data());
    // The loan is returned before the result is examined, so the exit path below does not leave it
    // lent.
    entries_.takeBack(handle);
    const uint16_t stored = storedPrimary(vcb);
    // Success is silent. Any other result prints both codes read big-endian, so a stored 0x12F0
    // prints as F012.
    if (stored == 0) return 0;
    std::printf("Unexpected return code on %s verb (%04X %08lX).\n", "CONVERT", unsigned(getU16Be(vcb.data() + 4)),
                static_cast<unsigned long>(getU32Be(vcb.data() + 6)));
    // Only the not-started code can end the process, and only under EndProcess. stdout is flushed
    // first because _exit skips stdio buffers.
    if (stored == STORED_SUBSYSTEM_NOT_STARTED) {
        std::printf("\tCommunications Manager is not started\n");
        if (whenNodeMissing_ == WhenNodeMissing::EndProcess) {
            std::fflush(stdout);
            _exit(EXIT_NODE_MISSING);
        }
    }
    std::fflush(stdout);
    return stored;
}

uint16_t VerbOperations::putName(uint8_t* field, size_t width, const std::string& name) {
    std::memset(field, ' ', width);
    std::memcpy(field, name.data(), std::min(width, name.size()));
    // Only the first period is swapped for '@' before converting and set to 0x4B afterwards, so it
    // keeps that byte whatever the character set maps it to. A second period is converted as it
    // stands.
    uint8_t* period = static_cast<uint8_t*>(std::memchr(field, '.', width));
    if (period != nullptr) *period = '@';
    const uint16_t code = convert(field, uint16_t(width), TO_EBCDIC, SET_AE);
    // After a failed conversion the field is left as CONVERT left it, and the code is returned.
    if (code == 0 && period != nullptr) *period = EBCDIC_PERIOD;
    return code;
}

namespace {

// The kind byte of DEFINE_TP's options: defineTp and defineTpPair define server programs, and
// startTp defines a client program.
constexpr uint8_t SERVER_PROGRAM = 2;
constexpr uint8_t CLIENT_PROGRAM = 3;

}  // namespace

uint16_t VerbOperations::defineProgram(const std::string& name, uint8_t kind) {
    std::vector<uint8_t> vcb = newVcb(DEFINE_TP, DEFINE_TP_VCB);
    // A failed name conversion returns its code before DEFINE_TP is executed.
    if (const uint16_t code = putName(&vcb[18], TP_NAME_FIELD, name)) return code;
    const uint8_t options[] = {1, 0, 0, 0, kind, 0xFF};
    std::memcpy(&vcb[372], options, sizeof options);
    putU16Le(&vcb[378], 0xFFFF);
    putU16Le(&vcb[380], 0xFFFF);
    return execute(vcb.data());
}

uint16_t VerbOperations::defineTp(const std::string& name) { return defineProgram(name, SERVER_PROGRAM); }

VerbOperations::PairDefined VerbOperations::defineTpPair(unsigned long number) {
    // Both programs are defined even if the first definition fails; each code is reported
    // separately.
    PairDefined pair{sendProgramName(number), receiveProgramName(number)};
    pair.sendCode = defineProgram(pair.sendName, SERVER_PROGRAM);
    pair.receiveCode = defineProgram(pair.receiveName, SERVER_PROGRAM);
    return pair;
}

uint16_t VerbOperations::startTp(const std::string& name, ProgramId& program) {
    // The name is defined again, as a client program, before TP_STARTED. A failed definition stops
    // here and leaves program unchanged.
    if (const uint16_t code = defineProgram(name, CLIENT_PROGRAM)) return code;
    std::vector<uint8_t> started = newVcb(TP_STARTED, TP_STARTED_VCB);
    if (const uint16_t code = putName(&started[26], TP_NAME_FIELD, name)) return code;
    const uint16_t code = execute(started.data());
    // The program id is copied even when TP_STARTED fails.
    std::memcpy(program.data(), &started[18], program.size());
    return code;
}

void VerbOperations::deleteTpPair(const std::string& first, const std::string& second) {
    // Errors are not reported: a name that cannot be converted is skipped, and DELETE_TP's return
    // code is dropped.
    for (const std::string* name : {&first, &second}) {
        std::vector<uint8_t> vcb = newVcb(DELETE_TP, DELETE_TP_VCB);
        if (putName(&vcb[18], TP_NAME_FIELD, *name) == 0) execute(vcb.data());
    }
}

ReceivedAllocate VerbOperations::receiveAllocate(const std::string& name, bool wantPartnerLu) {
    ReceivedAllocate received;
    std::vector<uint8_t> vcb = newVcb(RECEIVE_ALLOCATE, RECEIVE_ALLOCATE_VCB);
    if ((received.returnCode = putName(&vcb[10], TP_NAME_FIELD, name)) != 0) return received;
    received.returnCode = execute(vcb.data());
    // The program id and conversation are read even on failure. The partner LU is converted only
    // after success and when asked for.
    std::memcpy(received.program.data(), &vcb[74], received.program.size());
    received.conversation = getU32Le(&vcb[82]);
    if (received.returnCode != 0 || !wantPartnerLu) return received;
    uint8_t* lu = &vcb[128];
    // The reverse of putName: the EBCDIC period becomes an EBCDIC '@' before converting and '.'
    // after. This conversion uses character set A, while putName uses AE.
    uint8_t* period = static_cast<uint8_t*>(std::memchr(lu, EBCDIC_PERIOD, LU_NAME_FIELD));
    if (period != nullptr) *period = EBCDIC_AT;
    // If this conversion fails, partnerLu stays empty while returnCode still reports success.
    if (convert(lu, LU_NAME_FIELD, TO_ASCII, SET_A) != 0) return received;
    if (period != nullptr) *period = '.';
    received.partnerLu.assign(reinterpret_cast<const char*>(lu), LU_NAME_FIELD);
    // Trailing blanks are trimmed, and an all-blank field yields an empty string.
    received.partnerLu.erase(received.partnerLu.find_last_not_of(' ') + 1);
    return received;
}

uint16_t VerbOperations::prepareToReceive(const ProgramId& program, uint32_t conversation) {
    std::vector<uint8_t> vcb = newVcb(PREPARE_TO_RECEIVE, PREPARE_TO_RECEIVE_VCB);
    std::memcpy(&vcb[10], program.data(), program.size());
    putU32Le(&vcb[18], conversation);
    vcb[22] = 1;
    return execute(vcb.data());
}

uint16_t VerbOperations::receiveAndWait(const ProgramId& program, uint32_t conversation, uint8_t* buffer,
                                        uint16_t length, uint16_t& received) {
    received = 0;
    // The data passes through a lent buffer of at least 16 bytes, not the caller's buffer. A
    // refused loan fails before any verb is issued.
    LentBuffer shared(entries_, length);
    if (shared.handle() == 0) return STORED_PARAMETER_CHECK;
    std::vector<uint8_t> vcb = newVcb(RECEIVE_AND_WAIT, RECEIVE_AND_WAIT_VCB);
    std::memcpy(&vcb[10], program.data(), program.size());
    putU32Le(&vcb[18], conversation);
    vcb[24] = 1;
    putU16Le(&vcb[28], length);
    putU32Le(&vcb[32], shared.handle());
    const uint16_t stored = execute(vcb.data());
    received = getU16Le(&vcb[30]);
    // A reported length larger than length leaves buffer untouched, while received still shows the
    // full count.
    if (received > 0 && length >= received) std::memcpy(buffer, shared.data(), received);
    return dataVerbCode(stored);
}

uint16_t VerbOperations::sendData(const ProgramId& program, uint32_t conversation, const uint8_t* data,
                                  uint16_t length) {
    LentBuffer shared(entries_, length);
    if (shared.handle() == 0) return STORED_PARAMETER_CHECK;
    // With length 0 nothing is copied, and the lent buffer still has 16 bytes.
    if (length > 0) std::memcpy(shared.data(), data, length);
    std::vector<uint8_t> vcb = newVcb(SEND_DATA, SEND_DATA_VCB);
    std::memcpy(&vcb[10], program.data(), program.size());
    putU32Le(&vcb[18], conversation);
    putU16Le(&vcb[24], length);
    putU32Le(&vcb[26], shared.handle());
    vcb[30] = 1;
    return dataVerbCode(execute(vcb.data()));
}

uint16_t VerbOperations::tpEnded(const ProgramId& program) {
    std::vector<uint8_t> vcb = newVcb(TP_ENDED, TP_ENDED_VCB);
    std::memcpy(&vcb[10], program.data(), program.size());
    return execute(vcb.data());
}

uint16_t VerbOperations::allocate(const ProgramId& program, const std::string& modeName,
                                  const std::string& partnerProgram, const std::string& partnerLu,
                                  uint32_t& conversation) {
    std::vector<uint8_t> vcb = newVcb(ALLOCATE, ALLOCATE_VCB);
    std::memcpy(&vcb[10], program.data(), program.size());
    if (const uint16_t code = putName(&vcb[44], MODE_NAME_FIELD, modeName)) return code;
    if (const uint16_t code = putName(&vcb[52], TP_NAME_FIELD, partnerProgram)) return code;
    if (const uint16_t code = putName(&vcb[155], LU_NAME_FIELD, partnerLu)) return code;
    const uint16_t code = execute(vcb.data());
    // The conversation id is read even when ALLOCATE fails.
    conversation = getU32Le(&vcb[18]);
    return code;
}

uint16_t VerbOperations::deallocate(const ProgramId& program, uint32_t conversation) {
    std::vector<uint8_t> vcb = newVcb(DEALLOCATE, DEALLOCATE_VCB);
    std::memcpy(&vcb[10], program.data(), program.size());
    putU32Le(&vcb[18], conversation);
    vcb[23] = 1;
    return execute(vcb.data());
}

}  // namespace qv::appc
