// Argument texts and result strings of the window functions; see call_result.h.
#include "rexx/call_result.h"

#include <cstring>

#include "rexx/text.h"

namespace qv::rexx {

std::string argumentText(const RXSTRING* arguments, ULONG index) {
    const RXSTRING& argument = arguments[index];
    if (argument.strptr == nullptr) return {};
    return std::string(beforeNul(std::string_view(argument.strptr, argument.strlength)));
}

bool argumentOmitted(const RXSTRING* arguments, ULONG index) { return arguments[index].strptr == nullptr; }

void setResult(RXSTRING* result, std::string_view text) {
    if (result->strptr == nullptr || text.size() > result->strlength) {
        // The interpreter frees a result buffer that is not its own with RexxFreeMemory.
        char* memory = static_cast<char*>(RexxAllocateMemory(ULONG(text.size() + 1)));
        if (memory == nullptr) {
            result->strlength = 0;
            return;
        }
        result->strptr = memory;
    }
    std::memcpy(result->strptr, text.data(), text.size());
    result->strlength = text.size();
}

std::string errorText(std::string_view area, int code) {
    return "ERROR " + std::string(area) + " " + std::to_string(code);
}

}  // namespace qv::rexx
