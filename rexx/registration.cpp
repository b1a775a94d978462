// QvLoadFuncs and QvDropFuncs: make the window functions callable under their REXX
// names (and remove them again), as the table of function_table.h names them.
#include "rexx/call_result.h"
#include "rexx/entry_points.h"
#include "rexx/function_table.h"

namespace {

using qv::rexx::WINDOW_FUNCTIONS;
using qv::rexx::WindowFunction;

// The library name under which the interpreter finds this package (libqvrexx.so).
constexpr char LIBRARY_NAME[] = "qvrexx";

}  // namespace

QV_REXX_FUNCTION(QvLoadFuncs) {
    (void)function;
    (void)argv;
    (void)queue;
    if (argc != 0) return qv::rexx::CALL_INVALID;
    for (const WindowFunction& entry : WINDOW_FUNCTIONS) RexxRegisterFunctionDll(entry.rexxName, LIBRARY_NAME, entry.entryPoint);
    RexxRegisterFunctionDll("QvDropFuncs", LIBRARY_NAME, "QvDropFuncs");
    qv::rexx::setResult(result, "");
    return qv::rexx::CALL_DONE;
}

QV_REXX_FUNCTION(QvDropFuncs) {
    (void)function;
    (void)argv;
    (void)queue;
    if (argc != 0) return qv::rexx::CALL_INVALID;
    for (const WindowFunction& entry : WINDOW_FUNCTIONS) RexxDeregisterFunction(entry.rexxName);
    RexxDeregisterFunction("QvDropFuncs");
    qv::rexx::setResult(result, "");
    return qv::rexx::CALL_DONE;
}
