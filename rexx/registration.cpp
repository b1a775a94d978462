// QvLoadFuncs and QvDropFuncs: make the window functions callable under their REXX
// names (and remove them again). The table keeps the names and entry points of the
// function package.
#include <array>

#include "rexx/call_result.h"
#include "rexx/entry_points.h"

namespace {

struct Registration {
    const char* rexxName;
    const char* entryPoint;
};

// The library name under which the interpreter finds this package (libqvrexx.so).
constexpr char LIBRARY_NAME[] = "qvrexx";

constexpr std::array<Registration, 14> WINDOW_FUNCTIONS = {{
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

}  // namespace

QV_REXX_FUNCTION(QvLoadFuncs) {
    (void)function;
    (void)argv;
    (void)queue;
    if (argc != 0) return qv::rexx::CALL_INVALID;
    for (const Registration& entry : WINDOW_FUNCTIONS) RexxRegisterFunctionDll(entry.rexxName, LIBRARY_NAME, entry.entryPoint);
    RexxRegisterFunctionDll("QvDropFuncs", LIBRARY_NAME, "QvDropFuncs");
    qv::rexx::setResult(result, "");
    return qv::rexx::CALL_DONE;
}

QV_REXX_FUNCTION(QvDropFuncs) {
    (void)function;
    (void)argv;
    (void)queue;
    if (argc != 0) return qv::rexx::CALL_INVALID;
    for (const Registration& entry : WINDOW_FUNCTIONS) RexxDeregisterFunction(entry.rexxName);
    RexxDeregisterFunction("QvDropFuncs");
    qv::rexx::setResult(result, "");
    return qv::rexx::CALL_DONE;
}
