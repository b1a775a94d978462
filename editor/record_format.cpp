// Limits and display words of the record formats; see record_format.h.
#include "editor/record_format.h"

#include <cctype>

namespace qv {

bool isValidFormat(const RecordFormat& format) {
    // Fixed is tested first, so a fixed format's delimiter is never looked at.
    if (format.fixed) return format.recordLength >= MIN_FIXED_LENGTH && format.recordLength <= MAX_FIXED_LENGTH;
    if (format.delimiter == Delimiter::Header)
        return format.recordLength >= MIN_HEADER_SIZE && format.recordLength <= MAX_HEADER_SIZE;
    // CR-LF and LF carry no number, so any recordLength passes.
    return true;
}

std::optional<int32_t> fixedLengthFromEntry(const std::string& text) {
    std::string entry = text.substr(0, 31);
    // Only the last 5 characters count: "123456" leaves "23456", which is accepted as 23456.
    if (entry.size() > 5) entry = entry.substr(entry.size() - 5);
    int32_t value = 0;
    size_t at = 0;
    while (at < entry.size() && entry[at] == ' ') ++at;
    const size_t digits = at;
    for (; at < entry.size() && std::isdigit(static_cast<unsigned char>(entry[at])); ++at)
        value = value * 10 + (entry[at] - '0');
    // Blanks alone, or text starting with a non-digit, give no number.
    if (at == digits || value < MIN_FIXED_LENGTH || value > MAX_FIXED_LENGTH) return std::nullopt;
    return value;
}

std::string formatFirstWord(const RecordFormat& format) {
    if (!format.fixed) return "Variable";
    return format.absolute ? "Fixed-Absolute" : "Fixed-Arbitrary";
}

std::string formatSecondWord(const RecordFormat& format) {
    // For example, length 80 gives "80 byte blocks".
    if (format.fixed) return std::to_string(format.recordLength) + " byte blocks";
    switch (format.delimiter) {
    case Delimiter::CrLf: return "CR-LF delimited";
    case Delimiter::Lf: return "LF delimited";
    case Delimiter::Header: break;
    }
    return std::to_string(format.recordLength) + " byte header";
}

}  // namespace qv
