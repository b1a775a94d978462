// The private window messages of qvedit: the loader's three (to the load window), a
// progress report from the loader or saver, and the names the windows receive under.
// The save messages SAVE_DONE, SAVE_FAILED and SAVE_CLOSE are shared with the
// connection program (shared/message_codes.h).
#pragma once
#include <cstdint>

#include "shared/message_codes.h"

namespace qv {

inline constexpr uint32_t LOAD_DONE = 0x1064;    // loading ended (or the input could not be opened)
inline constexpr uint32_t LOAD_BINARY = 0x1065;  // binary detection switched the format to fixed 80
inline constexpr uint32_t LOAD_FAILED = 0x1066;  // loading ended with a read error
// Bytes done so far: param1 the low, param2 the high 32 bits.
inline constexpr uint32_t UM_TRANSFER_PROGRESS = 0x1070;
// The loader or saver thread has ended (the last message it posts).
inline constexpr uint32_t UM_WORKER_ENDED = 0x1071;

inline constexpr const char* MAIN_WINDOW_NAME = "QVEDIT";
inline constexpr const char* LOAD_WINDOW_NAME = "QVEDIT_LOAD";
inline constexpr const char* SAVE_WINDOW_NAME = "QVEDIT_SAVE";

}  // namespace qv
