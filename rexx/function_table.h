// The window functions of the package: each REXX name and the entry point of
// libqvrexx.so that QvLoadFuncs registers it to (the entry points are declared in
// entry_points.h). Plain data, so that the help's test reads the same table.
#pragma once
#include <array>

namespace qv::rexx {

struct WindowFunction {
    const char* rexxName;
    const char* entryPoint;
};

inline constexpr std::array<WindowFunction, 14> WINDOW_FUNCTIONS = {{
    {"WinInit", "RexxWinInit"},
    {"WinOpen", "RexxWinOpen"},
    {"WinClose", "RexxWinClose"},
    {"WinTerm", "RexxWinTerm"},
    {"WinCheck", "RexxWinStatus"},
    {"WinDlg", "RexxWinDialog"},
    {"WinData", "RexxWinData"},
    {"WinEvent", "RexxWinEvent"},
    {"WinMsgBx", "RexxWinMsgBox"},
    {"WinRes", "RexxResCreate"},
    {"WinEnab", "RexxWinEnab"},
    {"WinDisa", "RexxWinDisa"},
    {"WinWait", "RexxWinWait"},
    {"WinEdit", "RexxWinEdit"},
}};

}  // namespace qv::rexx
