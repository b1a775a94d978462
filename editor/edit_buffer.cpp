// The cursor line's working copy and hex typing; see edit_buffer.h.
#include "editor/edit_buffer.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// Maps '0'-'9', 'a'-'f' and 'A'-'F' to 0-15; any other character gives -1, which typeHexDigit
// turns into Refused.
int hexValue(char typed) {
    if (typed >= '0' && typed <= '9') return typed - '0';
    if (typed >= 'a' && typed <= 'f') return typed - 'a' + 10;
    if (typed >= 'A' && typed <= 'F') return typed - 'A' + 10;
    return -1;
}

}  // namespace

void loadEditBuffer(EditBuffer& buffer, const Document& document, uint32_t lineNumber) {
    const Line& line = lineByNumber(document, lineNumber);
    // A line with more capacity than the buffer gets a new zeroed buffer of its length plus 2048;
    // otherwise the old buffer is zeroed, so bytes past the length always read as 0.
    if (line.capacity > buffer.bytes.size()) buffer.bytes.assign(size_t(line.length) + EDIT_BUFFER_START_SIZE, 0);
    else std::fill(buffer.bytes.begin(), buffer.bytes.end(), uint8_t(0));
    if (line.length > 0) std::memcpy(buffer.bytes.data(), line.text, line.length);
    buffer.length = line.length;
    buffer.lineNumber = lineNumber;
}

bool storeEditBuffer(const EditBuffer& buffer, Document& document, GrowMargin margin) {
    return setLineText(document, buffer.lineNumber, buffer.bytes.data(), buffer.length, margin);
}

void putByte(EditBuffer& buffer, uint32_t column, uint8_t byte, bool insertMode) {
    // Clamps to a 0-based index no greater than the length: column 0 acts as column 1, and on a
    // 5-byte line column 9 gives 5, which appends.
    const uint32_t at = std::min(std::max(column, 1u) - 1, buffer.length);
    if (insertMode || at >= buffer.length) {
        if (buffer.length + 1 > buffer.bytes.size()) buffer.bytes.resize(buffer.bytes.size() + EDIT_BUFFER_START_SIZE, 0);
        // Shifts the tail right by one to open the gap; at the end of the line it moves nothing.
        std::memmove(&buffer.bytes[at + 1], &buffer.bytes[at], buffer.length - at);
        ++buffer.length;
    }
    buffer.bytes[at] = byte;
}

bool typeByte(EditBuffer& buffer, Document& document, ViewState& view, uint8_t byte, bool insertMode) {
    // Opened before any change so the byte and the cursor move land in one typing step.
    EditStep step(document, &view, StepKind::Typing);
    const long column = view.cursorColumn;
    putByte(buffer, uint32_t(column), byte, insertMode);
    if (!storeEditBuffer(buffer, document, GrowMargin::Typing)) return false;
    view.cursorColumn = column + 1;
    return true;
}

HexTyping typeHexDigit(EditBuffer& buffer, HexEntry& entry, Document& document, uint32_t column, char typed,
                       bool insertMode) {
    const int value = hexValue(typed);
    if (value < 0) return HexTyping::Refused;
    const uint32_t at = std::min(std::max(column, 1u) - 1, buffer.length);
    // Copies kept so a failed store leaves buffer and entry as they were, unlike typeByte.
    const EditBuffer before = buffer;
    const HexEntry entryBefore = entry;
    HexTyping result;
    if (!entry.pending) {
        entry.highNibble = uint8_t(value << 4);
        if (!insertMode) {
            // Overtype shows the first digit at once beside the old low nibble: typing '7' on 0x3A
            // gives 0x7A, then 'C' gives 0x7C.
            const uint8_t low = at < buffer.length ? uint8_t(buffer.bytes[at] & 0x0F) : 0;
            putByte(buffer, column, uint8_t(entry.highNibble | low), false);
        }
        entry.pending = true;
        result = HexTyping::FirstDigit;
    } else {
        // Insert mode adds nothing until the second digit; '4' then '1' inserts 0x41.
        if (insertMode) putByte(buffer, column, uint8_t(entry.highNibble | value), true);
        else putByte(buffer, column, uint8_t((buffer.bytes[at] & 0xF0) | value), false);
        entry.pending = false;
        result = HexTyping::SecondDigit;
    }
    if (!storeEditBuffer(buffer, document, GrowMargin::Typing)) {
        buffer = before;
        entry = entryBefore;
        return HexTyping::NoMemory;
    }
    return result;
}

}  // namespace qv
