// Raw and text clipboard forms; see clipboard_forms.h.
#include "editor/clipboard_forms.h"

#include <algorithm>

#include "shared/byte_order.h"

namespace qv {

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

void appendU32(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t field[4];
    putU32Le(field, value);
    out.insert(out.end(), field, field + 4);
}

bool isBreak(char32_t character) { return character == CR || character == LF; }

// Stores the characters text[from, to) one byte each. A character the page lacks becomes
// page.substitute, so the result always has to - from bytes.
std::vector<uint8_t> inputBytes(std::u32string_view text, size_t from, size_t to, const CodePage& page) {
    std::vector<uint8_t> bytes;
    bytes.reserve(to - from);
    for (size_t i = from; i < to; ++i) bytes.push_back(storedByte(page, text[i]).value_or(page.substitute));
    return bytes;
}

}  // namespace

std::vector<uint8_t> encodeRawClip(const ClipContent& content) {
    std::vector<uint8_t> out;
    // Reserves an upper bound: 8 for the signature and terminator, plus 4 per record for its
    // length and 2 for a possible CR LF. Two records of 3 and 5 bytes reserve 28, and take 26 when
    // the copy ends inside the line.
    size_t size = 8;
    for (const auto& record : content.records) size += 6 + record.size();
    out.reserve(size);
    appendU32(out, RAW_CLIP_SIGNATURE);
    for (size_t i = 0; i < content.records.size(); ++i) {
        const std::vector<uint8_t>& record = content.records[i];
        appendU32(out, uint32_t(record.size()));
        out.insert(out.end(), record.begin(), record.end());
        const bool last = i + 1 == content.records.size();
        if (!last || content.endsWithBreak) {
            out.push_back(CR);
            out.push_back(LF);
        }
    }
    appendU32(out, content.endsWithBreak ? RAW_CLIP_ENDS_WITH_BREAK : RAW_CLIP_ENDS_IN_LINE);
    return out;
}

bool isRawClip(const uint8_t* bytes, size_t size) { return size >= 4 && getU32Le(bytes) == RAW_CLIP_SIGNATURE; }

std::optional<ClipContent> decodeRawClip(const uint8_t* bytes, size_t size) {
    if (!isRawClip(bytes, size)) return std::nullopt;
    ClipContent content;
    size_t at = 4;
    bool afterBreak = true;  // a record may follow the signature or a line break
    while (true) {
        // `at` never passes `size`, so the subtraction cannot wrap; fewer than four bytes left
        // means the terminator is missing.
        if (size - at < 4) return std::nullopt;
        const uint32_t field = getU32Le(bytes + at);
        at += 4;
        if (field == RAW_CLIP_ENDS_WITH_BREAK || field == RAW_CLIP_ENDS_IN_LINE) {
            const bool withBreak = field == RAW_CLIP_ENDS_WITH_BREAK;
            // -1 follows a line break, -2 follows a record; neither ends an empty form.
            if (content.records.empty() || withBreak != afterBreak || at != size) return std::nullopt;
            content.endsWithBreak = withBreak;
            return content;
        }
        // A record is read only after the signature or a CR LF. Comparing with size - at rather
        // than at + field keeps the sum from overflowing.
        if (!afterBreak || field > CLIP_RECORD_LIMIT || field > size - at) return std::nullopt;
        content.records.emplace_back(bytes + at, bytes + at + field);
        at += field;
        // For one record "ab" ending with a break, the block is the signature, 02 00 00 00, a, b,
        // CR, LF, FF FF FF FF; after the CR LF, afterBreak is true, so terminator -1 is accepted
        // at the end.
        afterBreak = size - at >= 2 && bytes[at] == CR && bytes[at + 1] == LF;
        if (afterBreak) at += 2;
    }
}

std::u32string clipDisplayText(const ClipContent& content, const CodePage& page) {
    std::u32string text;
    for (size_t i = 0; i < content.records.size(); ++i) {
        const std::vector<uint8_t>& record = content.records[i];
        text += shownText(page, record.data(), record.size());
        if (i + 1 < content.records.size() || content.endsWithBreak) text += char32_t(LF);
    }
    return text;
}

ClipContent clipFromText(std::u32string_view text, const CodePage& page) {
    // find gives npos when there is no NUL, which min turns into the text's size.
    const size_t end = std::min(text.find(U'\0'), text.size());
    ClipContent content;
    // Without an LF before `end`, any CR stays inside the single record as a stored character.
    if (text.find(char32_t(LF)) >= end) {
        content.records.push_back(inputBytes(text, 0, end, page));
        return content;
    }
    size_t start = 0;
    size_t at = 0;
    while (at < end) {
        if (!isBreak(text[at])) {
            ++at;
            continue;
        }
        content.records.push_back(inputBytes(text, start, at, page));
        ++at;
        // Thus a, CR, LF, CR, LF, b gives the records "a", an empty one and "b".
        if (at < end && isBreak(text[at])) ++at;  // two break characters in a row are one break
        start = at;
    }
    // For "a" followed by LF, the last break reaches `end`: one record with endsWithBreak set, and
    // no empty record after it.
    content.endsWithBreak = start == end;
    if (!content.endsWithBreak) content.records.push_back(inputBytes(text, start, end, page));
    return content;
}

}  // namespace qv
