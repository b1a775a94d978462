// Splitting and building 0xEF-separated payloads.
#include "payload_fields.h"

#include "message_codes.h"

namespace qv {

std::vector<std::string> splitFields(const uint8_t* data, size_t size) {
    std::vector<std::string> fields;
    size_t i = 0;
    // Reading stops at the first NUL or at `size`, whichever comes first, so bytes after a NUL are
    // never split.
    while (i < size && data[i] != 0) {
        // Skipping separators here means leading separators, and two or more in a row, never
        // produce an empty field between them.
        if (data[i] == ITEM_SEPARATOR) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < size && data[i] != 0 && data[i] != ITEM_SEPARATOR) ++i;
        std::string field(reinterpret_cast<const char*>(data + start), i - start);
        // Only a field that is 0xFF alone becomes empty. A 0xFF inside a longer field is kept as
        // it is.
        if (field.size() == 1 && uint8_t(field[0]) == EMPTY_MARK) field.clear();
        fields.push_back(std::move(field));
    }
    return fields;
}

std::vector<std::string> splitFields(std::string_view payload) {
    return splitFields(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

void appendField(std::vector<uint8_t>& payload, std::string_view value) {
    // An empty value goes out as 0xFF because splitFields would treat a bare separator as part of
    // a run and drop the field.
    if (value.empty()) {
        payload.push_back(EMPTY_MARK);
    } else {
        payload.insert(payload.end(), value.begin(), value.end());
    }
    payload.push_back(ITEM_SEPARATOR);
}

std::vector<uint8_t> buildFields(const std::vector<std::string>& values) {
    std::vector<uint8_t> payload;
    for (const auto& v : values) appendField(payload, v);
    return payload;
}

}  // namespace qv
