// Payloads made of fields: each field is followed by ITEM_SEPARATOR (0xEF) and an
// empty value travels as EMPTY_MARK (0xFF) alone, because readers count a run of
// separators as one. Used by dialog item definitions and message-box requests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Splits a payload the way every reader does: the text up to the first NUL is cut at
// 0xEF bytes, runs of separators (and leading ones) count as one, and a field that
// is 0xFF alone is empty.
std::vector<std::string> splitFields(const uint8_t* data, size_t size);
std::vector<std::string> splitFields(std::string_view payload);

// Appends one field: the value (0xFF when empty) then 0xEF.
void appendField(std::vector<uint8_t>& payload, std::string_view value);

// Builds a payload of the given fields, each followed by 0xEF.
std::vector<uint8_t> buildFields(const std::vector<std::string>& values);

}  // namespace qv
