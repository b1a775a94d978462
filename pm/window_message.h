// WindowMessage: one private window message (numbered from 0x1000) with two numbers and
// two buffers whose ownership moves with the message to the receiving window. Plain
// data, so that a program's core can build the messages its window will receive.
#pragma once
#include <cstdint>
#include <vector>

namespace qv {

inline constexpr uint32_t WM_USER = 0x1000;       // first private message number
inline constexpr uint32_t WM_USER_LAST = 0xFFFF;  // last number a posted message can carry

struct WindowMessage {
    uint32_t number = 0;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    std::vector<uint8_t> buffer1;
    std::vector<uint8_t> buffer2;
};

}  // namespace qv
