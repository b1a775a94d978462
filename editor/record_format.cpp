// Limits and display words of the record formats; see record_format.h.
#include "editor/record_format.h"

namespace qv {

bool isValidFormat(const RecordFormat& format) {
    if (format.fixed) return format.recordLength >= MIN_FIXED_LENGTH && format.recordLength <= MAX_FIXED_LENGTH;
    if (format.delimiter == Delimiter::Header)
        return format.recordLength >= MIN_HEADER_SIZE && format.recordLength <= MAX_HEADER_SIZE;
    return true;
}

std::string formatFirstWord(const RecordFormat& format) {
    if (!format.fixed) return "Variable";
    return format.absolute ? "Fixed-Absolute" : "Fixed-Arbitrary";
}

std::string formatSecondWord(const RecordFormat& format) {
    if (format.fixed) return std::to_string(format.recordLength) + " byte blocks";
    switch (format.delimiter) {
    case Delimiter::CrLf: return "CR-LF delimited";
    case Delimiter::Lf: return "LF delimited";
    case Delimiter::Header: break;
    }
    return std::to_string(format.recordLength) + " byte header";
}

}  // namespace qv
