// The eleven type keywords of the RES. stem that WinRes creates (upper case). Plain
// data, so that the help's test reads the same table.
#pragma once
#include <array>

namespace qv::rexx {

inline constexpr std::array<const char*, 11> RESOURCE_TYPES = {"DIALOG",   "BUTTON",   "MENU",  "FIELD",    "EDITBOX",    "LISTBOX",
                                                               "MLISTBOX", "COMBOBOX", "LABEL", "CHECKBOX", "RADIOBUTTON"};

}  // namespace qv::rexx
