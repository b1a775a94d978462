// Access to the calling REXX program's variables through the interpreter's variable
// pool, always with direct names: a name is used exactly as composed ("RES.1001.TYPE"),
// nothing in a tail is substituted. Values are C strings: a value ends at its first
// NUL byte, as every window function and the wire take it. Only the REXX program's
// own thread may call these, from inside a window function.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::rexx {

// Sets the variable; returns the variable pool's return code.
unsigned long VarSet(std::string_view name, std::string_view value);

// The variable's value: for an unset variable whatever the interpreter returns for it
// (Regina: its name); the empty text when the interpreter refuses the fetch.
std::string VarFetch(std::string_view name);

// The variable's value, or the empty text when the variable is not set: for the lists
// of numbers (SUBS), where the interpreter's stand-in for an unset value would be
// taken for resource numbers.
std::string VarFetchIfSet(std::string_view name);

// Sets `destination` to the value of `source`.
void VarCopy(std::string_view destination, std::string_view source);

// Appends the variable's value as one item-definition field: the value (0xFF when it is
// empty) followed by the separator 0xEF.
void VarAppendField(std::string_view name, std::vector<uint8_t>& payload);

// "RES.<n>.<tail>": the name of a tail of resource n.
std::string resourceVariable(uint16_t number, std::string_view tail);

}  // namespace qv::rexx
