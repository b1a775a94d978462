// Field-by-field encoding of the 16-byte message header.
#include "message_header.h"

#include "byte_order.h"

namespace qv {

// Writes each field at a fixed offset: code at 0 and flags at 8 least significant byte first, and
// length at 4, param16 at 10 and param32 at 12 in network order. The value-initialised array
// leaves no byte unset.
HeaderBytes encodeHeader(const MessageHeader& header) {
    HeaderBytes bytes{};
    putU32Le(&bytes[0], header.code);
    putU32Be(&bytes[4], header.length);
    putU16Le(&bytes[8], header.flags);
    putU16Be(&bytes[10], header.param16);
    putU32Be(&bytes[12], header.param32);
    return bytes;
}

// Reverses encodeHeader with the same offsets and byte orders, so
// decodeHeader(encodeHeader(h).data()) equals h. The caller must supply at least 16 readable
// bytes.
MessageHeader decodeHeader(const uint8_t* bytes) {
    MessageHeader header;
    header.code = getU32Le(&bytes[0]);
    header.length = getU32Be(&bytes[4]);
    header.flags = getU16Le(&bytes[8]);
    header.param16 = getU16Be(&bytes[10]);
    header.param32 = getU32Be(&bytes[12]);
    return header;
}

}  // namespace qv
