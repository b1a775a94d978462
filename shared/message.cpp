// Building messages and reading their text payloads.
#include "message.h"

#include <cstring>

namespace qv {

std::string Message::text() const {
    // An empty payload gives the empty text. Otherwise the bytes up to the first NUL, or all of
    // them when none is present.
    if (payload.empty()) return {};
    const void* nul = std::memchr(payload.data(), 0, payload.size());
    const size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - payload.data()) : payload.size();
    return std::string(reinterpret_cast<const char*>(payload.data()), n);
}

Message makeBytesMessage(uint32_t code, std::vector<uint8_t> bytes, uint16_t param16, uint32_t param32) {
    Message m;
    m.header.code = code;
    // The length comes from the bytes themselves, so header and payload always agree.
    m.header.length = uint32_t(bytes.size());
    m.header.param16 = param16;
    m.header.param32 = param32;
    m.payload = std::move(bytes);
    return m;
}

Message makeTextMessage(uint32_t code, std::string_view text, uint16_t param16, uint32_t param32) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The terminator is counted: "OK" gives a 3-byte payload, where makeBareTextMessage gives 2.
    bytes.push_back(0);
    return makeBytesMessage(code, std::move(bytes), param16, param32);
}

Message makeBareTextMessage(uint32_t code, std::string_view text, uint16_t param16, uint32_t param32) {
    return makeBytesMessage(code, std::vector<uint8_t>(text.begin(), text.end()), param16, param32);
}

Message makeEmptyMessage(uint32_t code, uint16_t param16, uint32_t param32) {
    return makeBytesMessage(code, {}, param16, param32);
}

}  // namespace qv
