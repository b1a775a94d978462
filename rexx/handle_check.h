// The check every window function but WinInit makes on its first argument. A handle
// is accepted only when it is the address of a live connection record; a forged number
// is never followed. For the error code the 130 bytes at the address are probed through
// the kernel, which reports unreadable memory instead of faulting:
// unreadable -> "ERROR MEMORY 1011"; readable but no live connection -> "ERROR MEMORY 1010".
#pragma once
#include <string>
#include <string_view>

#include "rexx/connection.h"
#include "rexx/rexx_api.h"

namespace qv::rexx {

inline constexpr int HANDLE_UNREADABLE = 1011;
inline constexpr int HANDLE_NOT_A_BLOCK = 1010;

struct HandleCheck {
    ClientConnection* connection = nullptr;  // set when the handle is good
    std::string error;                       // the result text otherwise
};

HandleCheck checkHandle(std::string_view handleText);

// Checks the handle in the first argument; when it is bad, its error text becomes the
// function's result and nullptr is returned.
ClientConnection* connectionArgument(const RXSTRING* arguments, RXSTRING* result);

}  // namespace qv::rexx
