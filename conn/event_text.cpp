// Formatting event texts.
#include "conn/event_text.h"

#include <cstdint>

namespace qv {

std::string checkStateText(int state) {
    if (state == 0) return "UNCHECKED";
    if (state == 1) return "CHECKED";
    return "UNKNOWN";
}

std::string selectionText(bool enter, std::span<const int> selectedIndexes) {
    std::string text = enter ? "ITEMSELECTED_ENTER" : "ITEMSELECTED";
    int previous = -1;
    for (int index : selectedIndexes) {
        if (index <= previous) break;
        previous = index;
        // Counted from 1 in 64 bits: the largest index has a number too.
        if (text.size() < SELECTION_TEXT_LIMIT) text += " " + std::to_string(int64_t(index) + 1);
    }
    return text;
}

std::string menuSelectText(int itemId) { return "MENUSELECT " + std::to_string(itemId); }

}  // namespace qv
