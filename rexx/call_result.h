// The calling conventions every window function shares: the argument count check
// (return 40 and leave the result alone), argument texts, and the result string, which
// goes into the interpreter's own buffer or, when longer, into memory from
// RexxAllocateMemory. Error texts are "ERROR <area> <code>".
#pragma once
#include <string>
#include <string_view>

#include "rexx/rexx_api.h"

namespace qv::rexx {

// What a window function returns to the interpreter.
inline constexpr APIRET CALL_DONE = 0;
inline constexpr APIRET CALL_INVALID = 40;  // REXX error 40: wrong arguments

// True when `count` lies within [least, most].
inline bool argumentCountFits(ULONG count, ULONG least, ULONG most) { return count >= least && count <= most; }

// The text of argument `index` (an omitted argument gives the empty text), up to its first NUL.
std::string argumentText(const RXSTRING* arguments, ULONG index);

// True when argument `index` was omitted altogether (as in "WinRes(h, 'DIALOG', , 0)").
bool argumentOmitted(const RXSTRING* arguments, ULONG index);

// Writes `text` as the function's result.
void setResult(RXSTRING* result, std::string_view text);

// "ERROR <area> <code>".
std::string errorText(std::string_view area, int code);

}  // namespace qv::rexx
