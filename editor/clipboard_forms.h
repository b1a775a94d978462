// The two forms in which the editor puts lines on the clipboard, without any window
// system: the raw form, which keeps every byte and the line structure for a paste into
// the editor, and the text form (display bytes, lines separated by LF) for other
// programs; and the reading of plain text that another program put there. The text
// form goes through the chosen code page both ways.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/code_page.h"

namespace qv {

// Copied lines: each record holds the bytes of one (part of a) line as stored. When
// `endsWithBreak` is set the copy ends with a line break (it ran to column 0 of a
// following line); otherwise the last record ends inside its line.
struct ClipContent {
    std::vector<std::vector<uint8_t>> records;
    bool endsWithBreak = false;
    bool operator==(const ClipContent&) const = default;
};

inline constexpr uint32_t RAW_CLIP_SIGNATURE = 0xFFEEFFEE;
inline constexpr uint32_t RAW_CLIP_ENDS_WITH_BREAK = 0xFFFFFFFF;  // terminator -1
inline constexpr uint32_t RAW_CLIP_ENDS_IN_LINE = 0xFFFFFFFE;     // terminator -2
// The longest record either form carries (no line is longer): every length stays
// below both terminators.
inline constexpr uint32_t CLIP_RECORD_LIMIT = 0x7FFFFFFF;

// The raw form: the signature, then per record its length and its bytes (32-bit
// little-endian lengths), CR LF between records and after a last record that ends
// with a line break, then the terminator -1 (ends with a break) or -2.
std::vector<uint8_t> encodeRawClip(const ClipContent& content);
// True when the block begins with the raw form's signature.
bool isRawClip(const uint8_t* bytes, size_t size);
// Reads a raw form; nothing (no partial content) when the block is damaged: a length
// that runs past the block, a missing separator or terminator, or bytes after the
// terminator.
std::optional<ClipContent> decodeRawClip(const uint8_t* bytes, size_t size);

// The text form: the characters that show each record, LF after every record that is
// followed by a line break.
std::u32string clipDisplayText(const ClipContent& content, const CodePage& page);

// Reads plain text from another program (up to the first NUL). Without an LF it is one
// record; with one it is split at line breaks (CR, LF, or any two of these in a row)
// and ends with a break when the text does. Each character is stored as the page
// stores it; one the page lacks becomes the page's substitute.
ClipContent clipFromText(std::u32string_view text, const CodePage& page);

}  // namespace qv
