// MessageHeader: the 16-byte header in front of every message between a client and
// qvconn, and of the agent's hand-off replies. `code` and `flags` travel least
// significant byte first; `length`, `param16` and `param32` in network order.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr size_t MESSAGE_HEADER_SIZE = 16;

struct MessageHeader {
    uint32_t code = 0;
    uint32_t length = 0;  // payload bytes that follow
    uint16_t flags = 0;
    uint16_t param16 = 0;
    uint32_t param32 = 0;

    bool operator==(const MessageHeader&) const = default;
};

using HeaderBytes = std::array<uint8_t, MESSAGE_HEADER_SIZE>;

HeaderBytes encodeHeader(const MessageHeader& header);
MessageHeader decodeHeader(const uint8_t* bytes);

}  // namespace qv
