// EditBuffer: the working copy of the cursor line. Typing changes the buffer and the
// buffer is then stored back into its line. Also the hex-view typing rules: two hex
// digits make one byte, in overtype or insert mode.
#pragma once
#include <cstdint>
#include <vector>

#include "editor/document.h"

namespace qv {

inline constexpr uint32_t EDIT_BUFFER_START_SIZE = 2048;

struct EditBuffer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(EDIT_BUFFER_START_SIZE, 0);
    uint32_t length = 0;      // bytes of the line in use
    uint32_t lineNumber = 0;  // the cursor's line; 0 before the first load
};

// Copies line n into the buffer (cleared first); a line whose capacity exceeds the
// buffer gets a buffer of its length + 2048 bytes.
void loadEditBuffer(EditBuffer& buffer, const Document& document, uint32_t lineNumber);
// Stores the buffer into its line (growing the line's buffer with `margin` when
// needed) and raises longestLength. False when the pool is exhausted.
bool storeEditBuffer(const EditBuffer& buffer, Document& document, GrowMargin margin);
// Puts `byte` at `column` (1-based): in insert mode, or when the column is past the end,
// a gap is opened and the length grows by one; otherwise the byte there is replaced.
void putByte(EditBuffer& buffer, uint32_t column, uint8_t byte, bool insertMode);

// Typing one byte at the cursor: putByte() at the cursor column, the buffer stored into
// its line and the cursor moved behind the byte, as one typing step of the history (a
// run of typing in one line is one step). False when the line cannot grow: the line and
// the cursor are unchanged, the buffer is not (load it again).
bool typeByte(EditBuffer& buffer, Document& document, ViewState& view, uint8_t byte, bool insertMode);

// The first-digit state of hex typing; cleared whenever the cursor is placed.
struct HexEntry {
    bool pending = false;
    uint8_t highNibble = 0;
};

enum class HexTyping {
    Refused,      // not a hex digit: beep, nothing changed
    FirstDigit,   // the cursor stays on the byte
    SecondDigit,  // the byte is complete: the cursor moves one byte right
    NoMemory,     // the line could not grow: nothing stored
};

// Types one character in the hex view at `column` of the buffer's line. Every
// accepted digit stores the buffer into the line (the window makes it a typing step
// with the cursor's move).
// In overtype mode at the end of the line the byte is added as in insert mode.
HexTyping typeHexDigit(EditBuffer& buffer, HexEntry& entry, Document& document, uint32_t column, char typed,
                       bool insertMode);
// The insert/overtype swap is refused while a first digit is pending.
inline bool canSwapInsertMode(const HexEntry& entry) { return !entry.pending; }

}  // namespace qv
