// Building the column ruler's rows; see column_ruler.h.
#include "editor/ui/column_ruler.h"

namespace qv {

// Each column gets one byte per row; cell 0 stands for column `leftColumn`, so the numbering
// follows the horizontal scroll.
RulerRows rulerRows(long leftColumn, int columns) {
    RulerRows rows{std::string(size_t(columns), ' '), std::string(size_t(columns), ' '), std::string(size_t(columns), ' ')};
    for (int cell = 0; cell < columns; ++cell) {
        const long n = leftColumn + cell;
        if (n % 10 != 0) {
            // Columns that are not a multiple of ten get a tick: the cross tick on fives (column
            // 35), the down tick on the rest (column 37).
            rows.bottom[size_t(cell)] = n % 5 == 0 ? RULER_CROSS_TICK : RULER_DOWN_TICK;
            continue;
        }
        rows.bottom[size_t(cell)] = '0';
        rows.middle[size_t(cell)] = char('0' + (n / 10) % 10);
        if (n / 100 < 1) continue;
        std::string hundreds = std::to_string(n / 100);
        // Hundreds 12 (column 1200) become "1,2"; the loop writes them so their last character
        // lands in this cell, and characters that would fall left of cell 0 are dropped.
        if (hundreds.size() >= 2) hundreds.insert(hundreds.size() - 1, ",");
        for (size_t i = 0; i < hundreds.size(); ++i) {
            const long at = cell - long(hundreds.size() - 1 - i);
            if (at >= 0) rows.top[size_t(at)] = hundreds[i];
        }
    }
    return rows;
}

}  // namespace qv
