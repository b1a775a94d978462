// The records on the editor pipe as the relay writes and reads them: a session's record
// format (from MSG_EDIT_START's param16 and flags), the bytes of one loading record, the
// empty record that gives an empty file its one line, and the messages of a save.
#pragma once
#include <cstdint>
#include <vector>

#include "shared/message.h"

namespace qv {

// Fixed record lengths above this are refused (the editor's own bound).
inline constexpr uint16_t MAX_FIXED_RECORD_LENGTH = 32760;
inline constexpr size_t LENGTH_PREFIX_SIZE = 4;

struct EditorRecordFormat {
    uint16_t recordLength = 0;  // as the client sent it: 0 or 0xFFFF = variable records
    bool ebcdic = false;        // the flags were exactly MSGF_EBCDIC

    bool fixed() const { return recordLength != 0 && recordLength != 0xFFFF; }
};

EditorRecordFormat recordFormatOf(const MessageHeader& start);

// One MSG_EDIT_DATA record for the pipe: fixed, the payload bytes unchanged; variable,
// the 4-byte big-endian length and the bytes. Only the payload bytes that arrived count,
// so the stream keeps its framing even when a payload was withheld.
std::vector<uint8_t> loadRecordBytes(const EditorRecordFormat& format, const MessageHeader& header,
                                     const std::vector<uint8_t>& payload);

// The record written when a transfer ends without any: recordLength blanks (0x40 under
// EBCDIC, else 0x20), or a 4-byte length of 0.
std::vector<uint8_t> emptyRecordBytes(const EditorRecordFormat& format);

// MSG_SAVE_BEGIN and MSG_SAVE_END: the cookie and the empty string.
Message saveBoundaryMessage(uint32_t code, uint32_t cookie);
// MSG_SAVE_DATA with exactly `record` (no payload when it is empty), the session's
// recordLength in param16 and MSGF_EBCDIC on an EBCDIC session.
Message saveDataMessage(const EditorRecordFormat& format, uint32_t cookie, std::vector<uint8_t> record);

}  // namespace qv
