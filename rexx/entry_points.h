// The functions the interpreter calls by name in libqvrexx.so: the loader pair that a
// REXX program registers with RxFuncAdd, and the window functions that QvLoadFuncs
// registers under their REXX names (see registration.cpp).
#pragma once
#include <type_traits>

#include "rexx/rexx_api.h"

#define QV_REXX_FUNCTION(name) \
    QV_REXX_ENTRY APIRET APIENTRY name(PCSZ function, ULONG argc, PRXSTRING argv, PCSZ queue, PRXSTRING result)

QV_REXX_FUNCTION(QvLoadFuncs);
QV_REXX_FUNCTION(QvDropFuncs);

QV_REXX_FUNCTION(RexxWinInit);
QV_REXX_FUNCTION(RexxWinOpen);
QV_REXX_FUNCTION(RexxWinClose);
QV_REXX_FUNCTION(RexxWinTerm);
QV_REXX_FUNCTION(RexxWinStatus);
QV_REXX_FUNCTION(RexxWinDialog);
QV_REXX_FUNCTION(RexxWinData);
QV_REXX_FUNCTION(RexxWinEvent);
QV_REXX_FUNCTION(RexxWinMsgBox);
QV_REXX_FUNCTION(RexxResCreate);
QV_REXX_FUNCTION(RexxWinEnab);
QV_REXX_FUNCTION(RexxWinDisa);
QV_REXX_FUNCTION(RexxWinWait);
QV_REXX_FUNCTION(RexxWinEdit);

// Every entry has the interpreter's function-handler type (they share the macro above).
static_assert(std::is_same_v<decltype(RexxWinInit), RexxFunctionHandler>);
