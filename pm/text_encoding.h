// The one encoding of a connection's texts, used both ways: bytes from the client become
// the texts the widgets show, and the widgets' texts become the bytes of events. UTF-8,
// or a single-byte code page converted through iconv. Every byte survives the way back:
// a byte the encoding does not define (or, in UTF-8, a byte outside a valid sequence)
// is held as the character U+DC00 + byte and written back as that byte. A character the
// encoding cannot write becomes "?". GUI thread only.
#pragma once
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr char DEFAULT_TEXT_ENCODING[] = "UTF-8";
// What a character the encoding cannot write becomes.
inline constexpr char UNWRITABLE_CHARACTER = '?';

// The encodings a user can choose, UTF-8 first.
const std::vector<std::string>& offeredTextEncodings();

// Makes `name` (one of offeredTextEncodings()) the encoding of every conversion; false,
// and the encoding unchanged, for any other name or one iconv cannot convert.
bool setTextEncoding(const std::string& name);
const std::string& textEncoding();

QString decodeText(std::string_view bytes);
std::string encodeText(const QString& text);

}  // namespace qv
