// Message: one header and its payload, as a sender hands it over or a receiver
// delivers it. A received payload always holds `length` bytes plus one spare NUL,
// so text payloads read the same whether the sender counted the terminator or not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "message_header.h"

namespace qv {

struct Message {
    MessageHeader header;
    std::vector<uint8_t> payload;  // empty when there is no payload

    // The payload as text: the bytes before the first NUL.
    std::string text() const;
};

// A message whose payload is `text` followed by its terminating NUL (length = size + 1).
Message makeTextMessage(uint32_t code, std::string_view text, uint16_t param16 = 0, uint32_t param32 = 0);

// A message whose payload is `text` without a terminator (length = size).
Message makeBareTextMessage(uint32_t code, std::string_view text, uint16_t param16 = 0, uint32_t param32 = 0);

// A message whose payload is the given bytes as they are.
Message makeBytesMessage(uint32_t code, std::vector<uint8_t> bytes, uint16_t param16 = 0, uint32_t param32 = 0);

// A message without payload.
Message makeEmptyMessage(uint32_t code, uint16_t param16 = 0, uint32_t param32 = 0);

}  // namespace qv
