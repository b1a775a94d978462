// UTF-8 with every invalid byte kept, and single-byte code pages as two tables that
// iconv fills once per choice.
#include "pm/text_encoding.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace qv {
namespace {

// A byte kept as itself: the low surrogates U+DC00 to U+DCFF, which no valid text holds.
constexpr char16_t KEPT_BYTE = 0xDC00;

// The 256 units from 0xDC00 to 0xDCFF hold one byte value each, so 0xDC9A stands for byte 0x9A;
// both encoders test for them to write the byte back unchanged.
bool isKeptByte(char16_t unit) { return unit >= KEPT_BYTE && unit <= KEPT_BYTE + 0xFF; }

// toText gives every byte's UTF-16 unit; toByte is the way back, and when two bytes decode to the
// same unit it keeps the lower byte, the first one inserted.
struct SingleByteTables {
    std::array<char16_t, 256> toText{};
    QHash<char16_t, uint8_t> toByte;
};

// The process-wide choice; null tables select the UTF-8 path in decodeText and encodeText.
struct Encoding {
    std::string name = DEFAULT_TEXT_ENCODING;
    std::shared_ptr<const SingleByteTables> tables;  // none: UTF-8
};

// A function-local static built on first use: the one state that setTextEncoding replaces and
// textEncoding, decodeText and encodeText read.
Encoding& current() {
    static Encoding encoding;
    return encoding;
}

// The character of one byte in `name`, or 0 when the code page does not define it.
char16_t decodeByte(iconv_t converter, uint8_t byte) {
    char in = char(byte);
    // Two units of room, so a character that needs a surrogate pair still converts and is then
    // refused by the size check instead of failing for lack of room.
    char16_t out[2] = {};
    char* inAt = &in;
    size_t inLeft = 1;
    char* outAt = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // Resets the converter's shift state, so the previous byte's conversion cannot affect this
    // one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Fails when iconv rejects the byte or leaves it unconsumed. Byte 0 gives U+0000, which looks
    // the same as this failure; buildTables tells the two apart.
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == size_t(-1) || inLeft != 0) return 0;
    if (sizeof out - outLeft != sizeof(char16_t)) return 0;  // nothing, or beyond one UTF-16 unit
    return out[0];
}

std::shared_ptr<const SingleByteTables> buildTables(const std::string& name) {
    const iconv_t converter = iconv_open("UTF-16LE", name.c_str());
    // An encoding name iconv does not know yields null tables, and setTextEncoding then refuses
    // the choice.
    if (converter == iconv_t(-1)) return nullptr;
    auto tables = std::make_shared<SingleByteTables>();
    for (int byte = 0; byte < 256; ++byte) {
        char16_t unit = decodeByte(converter, uint8_t(byte));
        // A 0 for byte 0 is its real character; for any other byte it means undefined, so the byte
        // is kept, e.g. an undefined 0x81 becomes 0xDC81.
        if (unit == 0 && byte != 0) unit = char16_t(KEPT_BYTE + byte);
        tables->toText[size_t(byte)] = unit;
        if (!tables->toByte.contains(unit)) tables->toByte.insert(unit, uint8_t(byte));
    }
    iconv_close(converter);
    return tables;
}

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when invalid.
size_t utf8Sequence(std::string_view bytes, size_t at, char32_t& codePoint) {
    const uint8_t lead = uint8_t(bytes[at]);
    size_t length = 0;
    char32_t minimum = 0;
    // ASCII is its own one-byte sequence. Each branch below takes the payload bits of a lead byte:
    // 110xxxxx, 1110xxxx, 11110xxx.
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        // Continuation bytes (10xxxxxx) and F8 to FF cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the input is invalid. Only its lead is kept; the bytes
    // after it are examined again.
    if (bytes.size() - at < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = uint8_t(bytes[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 stays below 0x80), values above U+10FFFF and encoded
    // surrogates, so valid text never yields a kept-byte unit. Example: E2 82 AC gives 2, then
    // 0x82, then 0x20AC, which is at least 0x800, so the length is 3.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

QString decodeUtf8(std::string_view bytes) {
    QString text;
    // Each byte yields at most one unit: a four-byte sequence gives two.
    text.reserve(qsizetype(bytes.size()));
    for (size_t at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const size_t length = utf8Sequence(bytes, at, codePoint);
        // An invalid lead advances by one byte only, e.g. C3 28 becomes U+DCC3 then '('.
        if (length == 0) {
            text += QChar(char16_t(KEPT_BYTE + uint8_t(bytes[at])));
            ++at;
            continue;
        }
        // Above the BMP the code point becomes a surrogate pair, e.g. U+1F600 becomes D83D DE00.
        if (codePoint > 0xFFFF) {
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        } else {
            text += QChar(char16_t(codePoint));
        }
        at += length;
    }
    return text;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

std::string encodeUtf8(const QString& text) {
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // A high surrogate followed by a low one is a single character of four UTF-8 bytes.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (isKeptByte(unit)) {
            out += char(unit - KEPT_BYTE);
        } else if (QChar::isSurrogate(unit)) {
            // Any other lone surrogate has no UTF-8 form.
            out += UNWRITABLE_CHARACTER;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace

const std::vector<std::string>& offeredTextEncodings() {
    static const std::vector<std::string> names = {"UTF-8",      "IBM850",      "IBM437",      "ISO-8859-1",
                                                   "ISO-8859-15", "WINDOWS-1252", "IBM852"};
    return names;
}

bool setTextEncoding(const std::string& name) {
    const auto& offered = offeredTextEncodings();
    // A name outside the offered list is refused even when iconv knows it.
    if (std::find(offered.begin(), offered.end(), name) == offered.end()) return false;
    Encoding chosen;
    chosen.name = name;
    if (name != DEFAULT_TEXT_ENCODING) {
        chosen.tables = buildTables(name);
        // current() is assigned only after the tables are complete, so a failure here leaves the
        // previous encoding in force.
        if (!chosen.tables) return false;
    }
    current() = std::move(chosen);
    return true;
}

const std::string& textEncoding() { return current().name; }

QString decodeText(std::string_view bytes) {
    const auto& tables = current().tables;
    if (!tables) return decodeUtf8(bytes);
    // In a code page every byte is exactly one unit, so the length is known and every position
    // below is written.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    for (size_t at = 0; at < bytes.size(); ++at) text[qsizetype(at)] = QChar(tables->toText[uint8_t(bytes[at])]);
    return text;
}

std::string encodeText(const QString& text) {
    const auto& tables = current().tables;
    if (!tables) return encodeUtf8(text);
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const auto found = tables->toByte.constFind(unit);
        if (found != tables->toByte.constEnd()) {
            out += char(found.value());
        } else if (isKeptByte(unit)) {
            out += char(unit - KEPT_BYTE);
        } else {
            out += UNWRITABLE_CHARACTER;
            // A character beyond 16 bits is one character, written once.
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) ++i;
        }
    }
    return out;
}

}  // namespace qv
