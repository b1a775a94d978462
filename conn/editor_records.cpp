// Records on the editor pipe; see editor_records.h.
#include "conn/editor_records.h"

#include <algorithm>

#include "shared/byte_order.h"
#include "shared/message_codes.h"

namespace qv {

EditorRecordFormat recordFormatOf(const MessageHeader& start) {
    EditorRecordFormat format;
    format.recordLength = start.param16;
    // Any flag bit besides MSGF_EBCDIC makes the session ASCII.
    format.ebcdic = start.flags == MSGF_EBCDIC;
    return format;
}

std::vector<uint8_t> loadRecordBytes(const EditorRecordFormat& format, const MessageHeader& header,
                                     const std::vector<uint8_t>& payload) {
    // Example: header.length 100 with 60 payload bytes writes prefix 60 and 60 bytes. A fixed
    // record is not padded to recordLength.
    const size_t count = std::min<size_t>(header.length, payload.size());
    std::vector<uint8_t> bytes;
    if (!format.fixed()) {
        bytes.resize(LENGTH_PREFIX_SIZE);
        putU32Be(bytes.data(), uint32_t(count));
    }
    bytes.insert(bytes.end(), payload.begin(), payload.begin() + std::ptrdiff_t(count));
    return bytes;
}

std::vector<uint8_t> emptyRecordBytes(const EditorRecordFormat& format) {
    if (!format.fixed()) return std::vector<uint8_t>(LENGTH_PREFIX_SIZE, 0);
    // Example: fixed length 80 without EBCDIC gives 80 bytes of 0x20; the variable form is four
    // zero bytes, a length of 0.
    return std::vector<uint8_t>(format.recordLength, format.ebcdic ? 0x40 : 0x20);
}

Message saveBoundaryMessage(uint32_t code, uint32_t cookie) { return makeTextMessage(code, "", 0, cookie); }

Message saveDataMessage(const EditorRecordFormat& format, uint32_t cookie, std::vector<uint8_t> record) {
    // An empty record goes through makeEmptyMessage, so the message has no payload. Either way,
    // param16 carries recordLength.
    Message message = record.empty() ? makeEmptyMessage(MSG_SAVE_DATA, format.recordLength, cookie)
                                     : makeBytesMessage(MSG_SAVE_DATA, std::move(record), format.recordLength, cookie);
    if (format.ebcdic) message.header.flags = MSGF_EBCDIC;
    return message;
}

}  // namespace qv
