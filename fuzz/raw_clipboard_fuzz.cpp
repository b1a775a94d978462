// Fuzz target: the raw clipboard form another qvedit put on the clipboard, and plain
// text from other programs.
//
// Input: the clipboard's bytes. Read as the raw form, an accepted block must be exactly
// what encoding its content writes. Read as plain text (each byte a Latin-1 character;
// under ASCII, the standard EBCDIC table and a national EBCDIC code page), the records
// must hold no line-break bytes under ASCII and travel unchanged through the raw form.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "editor/clipboard_forms.h"
#include "fuzz_target.h"

namespace {

// The pages the text form goes through: ASCII, the standard EBCDIC table and 1141 when
// the system's converter has it.
std::vector<const qv::CodePage*> codePages() {
    std::vector<const qv::CodePage*> pages{&qv::asciiPage(), qv::ebcdicPage(qv::STANDARD_EBCDIC_PAGE)};
    if (const qv::CodePage* national = qv::ebcdicPage(1141)) pages.push_back(national);
    return pages;
}

void expectTextRoundTrip(const std::u32string& text, const qv::CodePage& page) {
    const qv::ClipContent content = qv::clipFromText(text, page);
    if (content.records.empty()) qvfuzz::fail("text gave no record");
    // Under ASCII only CR and LF are break bytes: a text with an LF is split at every one.
    const std::u32string_view beforeNul(text.data(), std::min(text.find(U'\0'), text.size()));
    if (&page == &qv::asciiPage() && beforeNul.find(U'\n') != std::u32string_view::npos) {
        for (const auto& record : content.records) {
            for (uint8_t byte : record) {
                if (byte == '\n' || byte == '\r') qvfuzz::fail("a record holds a line break");
            }
        }
    }
    const std::vector<uint8_t> raw = qv::encodeRawClip(content);
    const std::optional<qv::ClipContent> back = qv::decodeRawClip(raw.data(), raw.size());
    if (!back || !(*back == content)) qvfuzz::fail("a text's content does not travel through the raw form");
    qv::clipDisplayText(content, page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<qv::ClipContent> content = qv::decodeRawClip(data, size);
    if (content) {
        if (!qv::isRawClip(data, size)) qvfuzz::fail("a block without the signature was read");
        if (qv::encodeRawClip(*content) != std::vector<uint8_t>(data, data + size)) {
            qvfuzz::fail("an accepted raw form is not what its content encodes to");
        }
        for (const qv::CodePage* page : codePages()) qv::clipDisplayText(*content, *page);
    }

    const std::u32string text(data, data + size);
    for (const qv::CodePage* page : codePages()) expectTextRoundTrip(text, *page);
    return 0;
}
