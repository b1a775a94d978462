// Variable pool access with direct names; see variables.h.
#include "rexx/variables.h"

#include "rexx/rexx_api.h"
#include "rexx/text.h"
#include "shared/payload_fields.h"

namespace qv::rexx {
namespace {

// Return codes with which the interpreter refuses a request (as opposed to
// RXSHV_NEWV, which only says that the variable was not set).
constexpr unsigned long REFUSED = RXSHV_TRUNC | RXSHV_BADN | RXSHV_MEMFL | RXSHV_BADF;

// Points the RXSTRING at the view's own bytes without copying, so the viewed text must stay alive
// until RexxVariablePool has returned.
void pointAt(RXSTRING& field, std::string_view text) {
    field.strptr = const_cast<char*>(text.data());
    field.strlength = text.size();
}

}  // namespace

unsigned long VarSet(std::string_view name, std::string_view value) {
    // The value is cut at its first NUL, so "ab\0cd" sets the variable to "ab" and the length
    // fields below count only those bytes.
    const std::string_view text = beforeNul(value);
    SHVBLOCK request{};
    request.shvcode = RXSHV_SET;
    pointAt(request.shvname, name);
    request.shvnamelen = name.size();
    pointAt(request.shvvalue, text);
    request.shvvaluelen = text.size();
    return RexxVariablePool(&request);
}

namespace {

// A null value pointer lets the interpreter allocate the value. The result stays empty when the
// return code holds any REFUSED flag, equals RXSHV_NOAVL, no buffer came back, or (onlyIfSet)
// RXSHV_NEWV marks the variable unset.
std::string fetch(std::string_view name, bool onlyIfSet) {
    SHVBLOCK request{};
    request.shvcode = RXSHV_FETCH;
    pointAt(request.shvname, name);
    request.shvnamelen = name.size();
    request.shvvalue.strptr = nullptr;  // the interpreter allocates the value
    request.shvvalue.strlength = 0;
    const unsigned long rc = RexxVariablePool(&request);
    std::string value;
    const bool unset = (rc & RXSHV_NEWV) != 0;
    if ((rc & REFUSED) == 0 && rc != RXSHV_NOAVL && request.shvvalue.strptr != nullptr && !(onlyIfSet && unset)) {
        value = std::string(beforeNul(std::string_view(request.shvvalue.strptr, request.shvvalue.strlength)));
    }
    // Freed whenever a buffer came back, also on the paths that discard its contents.
    if (request.shvvalue.strptr != nullptr) RexxFreeMemory(request.shvvalue.strptr);
    return value;
}

}  // namespace

std::string VarFetch(std::string_view name) { return fetch(name, false); }

std::string VarFetchIfSet(std::string_view name) { return fetch(name, true); }

void VarCopy(std::string_view destination, std::string_view source) {
    // An unset source copies whatever the interpreter returns for it, not the empty text.
    VarSet(destination, VarFetch(source));
}

void VarAppendField(std::string_view name, std::vector<uint8_t>& payload) {
    appendField(payload, VarFetch(name));
}

std::string resourceVariable(uint16_t number, std::string_view tail) {
    // resourceVariable(1001, "TYPE") gives "RES.1001.TYPE".
    return "RES." + std::to_string(number) + "." + std::string(tail);
}

}  // namespace qv::rexx
