// The verb-control-block entries of libqvappc.so: `appc` executes the program and
// conversation verbs (DEFINE_TP, TP_STARTED, RECEIVE_ALLOCATE, ALLOCATE, SEND_DATA,
// RECEIVE_AND_WAIT, PREPARE_TO_RECEIVE, DEALLOCATE, TP_ENDED, DELETE_TP) and `acssvc`
// the CONVERT verb, each on a VCB of the published layout, over a conversation table.
// Multi-byte fields are little-endian except the return codes, which are stored
// big-endian (opposite to the processor's order): primary u16 at 4, secondary u32 at 6.
// Names are blank-padded EBCDIC fields. A 32-bit "far pointer" field holds a handle
// from lend(), which stands for the caller's buffer.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "appc/conversations.h"

namespace qv::appc {

// Operation codes (u16 at offset 0).
inline constexpr uint16_t VERB_ALLOCATE = 0x01;
inline constexpr uint16_t VERB_DEALLOCATE = 0x05;
inline constexpr uint16_t VERB_PREPARE_TO_RECEIVE = 0x0A;
inline constexpr uint16_t VERB_RECEIVE_AND_WAIT = 0x0B;
inline constexpr uint16_t VERB_SEND_DATA = 0x0F;
inline constexpr uint16_t VERB_TP_ENDED = 0x13;
inline constexpr uint16_t VERB_TP_STARTED = 0x14;
inline constexpr uint16_t VERB_RECEIVE_ALLOCATE = 0x16;
inline constexpr uint16_t VERB_CONVERT = 0x1A;
inline constexpr uint16_t VERB_DEFINE_TP = 0x30;
inline constexpr uint16_t VERB_DELETE_TP = 0x31;

// Primary return codes (their values; stored big-endian). The secondary return code
// is the CPI-C return code of the same outcome.
inline constexpr uint16_t AP_OK = 0x0000;
inline constexpr uint16_t AP_PARAMETER_CHECK = 0x0001;
inline constexpr uint16_t AP_STATE_CHECK = 0x0002;
inline constexpr uint16_t AP_ALLOCATION_ERROR = 0x0003;
inline constexpr uint16_t AP_DEALLOC_ABEND = 0x0005;
inline constexpr uint16_t AP_DEALLOC_NORMAL = 0x0006;
inline constexpr uint16_t AP_CONVERSATION_FAILURE = 0x0007;
inline constexpr uint16_t AP_OK_SEND_RIGHT = 0x0009;  // RECEIVE_AND_WAIT: no data; this side may now send
inline constexpr uint16_t AP_INVALID_VERB = 0xF001;
inline constexpr uint16_t AP_COMM_SUBSYSTEM_NOT_STARTED = 0xF012;

class VerbLayer {
public:
    explicit VerbLayer(Conversations& conversations);

    void execute(uint8_t* vcb);  // the `appc` entry
    void convert(uint8_t* vcb);  // the `acssvc` entry (CONVERT)

    // A handle for `size` bytes at `address`, for the far-pointer fields; 0 when none is left.
    uint32_t lend(uint8_t* address, uint32_t size);
    void takeBack(uint32_t handle);

private:
    struct Lent {
        uint8_t* address;
        uint32_t size;
    };
    struct StartedProgram {
        std::vector<uint32_t> conversations;
    };

    uint8_t* lentBytes(uint32_t handle, uint32_t size);
    bool startedProgram(const uint8_t* tpId);
    uint64_t startProgram();
    void remember(const uint8_t* tpId, uint32_t conversation);

    void defineTp(uint8_t* vcb);
    void deleteTp(uint8_t* vcb);
    void tpStarted(uint8_t* vcb);
    void tpEnded(uint8_t* vcb);
    void receiveAllocate(uint8_t* vcb);
    void allocate(uint8_t* vcb);
    void sendData(uint8_t* vcb);
    void receiveAndWait(uint8_t* vcb);
    void prepareToReceive(uint8_t* vcb);
    void deallocate(uint8_t* vcb);

    Conversations& conversations_;
    std::mutex mutex_;
    std::map<uint64_t, StartedProgram> programs_;
    uint64_t nextProgram_ = 1;
    std::map<uint32_t, Lent> lent_;
    uint32_t nextHandle_ = 1;
};

}  // namespace qv::appc
