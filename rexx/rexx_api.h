// The interpreter's SAA interface (Regina's rexxsaa.h) with the parts this package
// uses: the variable pool, external functions and the interpreter's memory.
#pragma once

#define INCL_RXSHV
#define INCL_RXFUNC
#include <rexxsaa.h>

// Marks the functions the interpreter looks up by name in libqvrexx.so.
#define QV_REXX_ENTRY extern "C" __attribute__((visibility("default")))
