// The verb operations both ends of an APPC connection use: one function per verb, each
// filling a verb control block with the values the system fixes, executing it through
// the loaded `appc` entry and returning the primary return code as stored in the VCB
// (big-endian, so AP_OK_SEND_RIGHT reads 0x0900 here) and the outputs. Names are copied
// blank-padded into their EBCDIC fields through CONVERT (`acssvc`); a period keeps its
// EBCDIC form 0x4B whatever the character set does with it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "appc/appc_module.h"

namespace qv::appc {

using ProgramId = std::array<uint8_t, 8>;

// VCB lengths.
inline constexpr size_t DEFINE_TP_VCB = 382;
inline constexpr size_t TP_STARTED_VCB = 90;
inline constexpr size_t DELETE_TP_VCB = 82;
inline constexpr size_t RECEIVE_ALLOCATE_VCB = 150;
inline constexpr size_t PREPARE_TO_RECEIVE_VCB = 24;
inline constexpr size_t RECEIVE_AND_WAIT_VCB = 41;
inline constexpr size_t SEND_DATA_VCB = 32;
inline constexpr size_t TP_ENDED_VCB = 19;
inline constexpr size_t ALLOCATE_VCB = 180;
inline constexpr size_t DEALLOCATE_VCB = 30;
inline constexpr size_t CONVERT_VCB = 22;

// The stored value of a primary return code that means "the communications subsystem
// is not started" (0xF012 byte-swapped).
inline constexpr uint16_t STORED_SUBSYSTEM_NOT_STARTED = 0x12F0;
// The stored value RECEIVE_AND_WAIT and SEND_DATA count as success besides 0.
inline constexpr uint16_t STORED_OK_SEND_RIGHT = 0x0900;

// What a failed name conversion does when the node is not running: a connection
// program ends with exit code 8; a library inside someone else's process only fails.
enum class WhenNodeMissing { EndProcess, Fail };

// The names of the two programs a connection program defines, from its process id
// taken modulo 65536: "QUORVANE.%d.SEND" and "QUORVANE.%d.RECV".
std::string sendProgramName(unsigned long processId);
std::string receiveProgramName(unsigned long processId);

struct ReceivedAllocate {
    uint16_t returnCode = 0;
    ProgramId program{};
    uint32_t conversation = 0;
    std::string partnerLu;  // the partner's fully qualified LU name, when asked for
};

class VerbOperations {
public:
    VerbOperations(const AppcEntries& entries, WhenNodeMissing whenNodeMissing);

    // DEFINE_TP for "QUORVANE.%d.SEND" and "QUORVANE.%d.RECV" with `number` modulo 65536.
    struct PairDefined {
        std::string sendName, receiveName;
        uint16_t sendCode = 0, receiveCode = 0;
    };
    PairDefined defineTpPair(unsigned long number);
    // DEFINE_TP of one program a server accepts for (the agent's "QUORVANE").
    uint16_t defineTp(const std::string& name);
    // DEFINE_TP (as a client program) and then TP_STARTED, which gives the program id.
    uint16_t startTp(const std::string& name, ProgramId& program);
    void deleteTpPair(const std::string& first, const std::string& second);
    ReceivedAllocate receiveAllocate(const std::string& name, bool wantPartnerLu);
    uint16_t prepareToReceive(const ProgramId& program, uint32_t conversation);
    // 0 also for the stored 0x0900; `received` is the length the verb reports. The data is
    // copied to `buffer` only when it fits.
    uint16_t receiveAndWait(const ProgramId& program, uint32_t conversation, uint8_t* buffer, uint16_t length,
                            uint16_t& received);
    uint16_t sendData(const ProgramId& program, uint32_t conversation, const uint8_t* data, uint16_t length);
    uint16_t tpEnded(const ProgramId& program);
    uint16_t allocate(const ProgramId& program, const std::string& modeName, const std::string& partnerProgram,
                      const std::string& partnerLu, uint32_t& conversation);
    uint16_t deallocate(const ProgramId& program, uint32_t conversation);

    // CONVERT of `count` bytes in place (0 ASCII to EBCDIC, 1 EBCDIC to ASCII) with the
    // character set (0 AE, 1 A); the primary return code as stored.
    uint16_t convert(uint8_t* bytes, uint16_t count, uint8_t direction, uint8_t characterSet);

private:
    uint16_t defineProgram(const std::string& name, uint8_t kind);
    uint16_t putName(uint8_t* field, size_t width, const std::string& name);
    uint16_t execute(uint8_t* vcb);

    const AppcEntries& entries_;
    WhenNodeMissing whenNodeMissing_;
};

}  // namespace qv::appc
