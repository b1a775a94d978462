// Fuzz target: the raw clipboard form another qvedit put on the clipboard, and plain
// text from other programs.
//
// Input: the clipboard's bytes. Read as the raw form, an accepted block must be exactly
// what encoding its content writes. Read as plain text (under both translations), the
// records must hold no line-break bytes and travel unchanged through the raw form.
#include <algorithm>
#include <string>
#include <string_view>

#include "editor/clipboard_forms.h"
#include "fuzz_target.h"

namespace {

void expectTextRoundTrip(const std::string& text, qv::Translation translation) {
    const qv::ClipContent content = qv::clipFromText(text, translation);
    if (content.records.empty()) qvfuzz::fail("text gave no record");
    // Under ASCII the bytes stay as they are: a text with an LF is split at every break byte.
    const std::string_view beforeNul(text.data(), std::min(text.find('\0'), text.size()));
    if (translation == qv::Translation::Ascii && beforeNul.find('\n') != std::string_view::npos) {
        for (const auto& record : content.records) {
            for (uint8_t byte : record) {
                if (byte == '\n' || byte == '\r') qvfuzz::fail("a record holds a line break");
            }
        }
    }
    const std::vector<uint8_t> raw = qv::encodeRawClip(content);
    const std::optional<qv::ClipContent> back = qv::decodeRawClip(raw.data(), raw.size());
    if (!back || !(*back == content)) qvfuzz::fail("a text's content does not travel through the raw form");
    qv::clipDisplayText(content, translation);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<qv::ClipContent> content = qv::decodeRawClip(data, size);
    if (content) {
        if (!qv::isRawClip(data, size)) qvfuzz::fail("a block without the signature was read");
        if (qv::encodeRawClip(*content) != std::vector<uint8_t>(data, data + size)) {
            qvfuzz::fail("an accepted raw form is not what its content encodes to");
        }
        qv::clipDisplayText(*content, qv::Translation::Ascii);
        qv::clipDisplayText(*content, qv::Translation::Ebcdic);
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    expectTextRoundTrip(text, qv::Translation::Ascii);
    expectTextRoundTrip(text, qv::Translation::Ebcdic);
    return 0;
}
