// A client of the agent's APPC service, opened as a REXX program's receive thread opens
// it: with the CPI-C calls of libqvappc.so it sets up a mapped conversation with the
// agent's program QUORVANE at the partner LU (blank symbolic destination, the mode,
// send and flush, receive and wait, no synchronization, deallocate with flush),
// allocates, prepares to receive, and receives the 16-byte hand-off header and, after a
// ready header, the 130-byte block. Every wait of the calling thread in the library ends
// after the given time at the latest.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "appc/appc_module.h"

namespace qvtest {

struct AppcReply {
    int32_t allocateCode = -1;  // cmallc
    int32_t headerCode = -1;    // the header's cmrcv
    int32_t blockCode = -1;     // the block's cmrcv (-1 when no block was announced)
    int32_t endCode = -1;       // one more cmrcv after the reply: how the agent ended the conversation
    std::vector<uint8_t> header;
    std::vector<uint8_t> block;

    uint32_t code() const;     // the header's code (little-endian)
    uint32_t length() const;   // big-endian
    uint16_t param16() const;  // big-endian
    uint32_t param32() const;  // little-endian
};

inline constexpr char AGENT_LU[] = "NETA.AGENT";

// Asks the agent's APPC service at `lu` for a connection.
AppcReply askForConnection(const qv::appc::AppcEntries& cpic, const std::string& lu, int timeoutMs);

using ConversationId = std::array<uint8_t, 8>;

// Sets up and allocates the conversation with the agent's program at `lu` and goes no
// further; returns the first return code that is not 0, or 0.
int32_t allocateConversation(const qv::appc::AppcEntries& cpic, ConversationId& id, const std::string& lu);

}  // namespace qvtest
