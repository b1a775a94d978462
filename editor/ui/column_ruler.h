// The three rows of the column ruler for the visible columns, as PC code page bytes:
// the bottom row ticks every column (0xC2), every fifth (0xC5) and every tenth ("0");
// the middle row holds the tens digit at every tenth column; the top row the hundreds,
// written so that they end in their column ("1,2" ends in column 1200). No Qt.
#pragma once
#include <string>

namespace qv {

inline constexpr char RULER_DOWN_TICK = char(0xC2);
inline constexpr char RULER_CROSS_TICK = char(0xC5);

struct RulerRows {
    std::string top;
    std::string middle;
    std::string bottom;
};

// One byte per column, from `leftColumn` for `columns` columns.
RulerRows rulerRows(long leftColumn, int columns);

}  // namespace qv
