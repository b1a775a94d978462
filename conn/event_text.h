// The texts of the events a dialog reports (MSG_EVENT payloads) that are made of words
// and numbers: check states, list selections and menu choices.
#pragma once
#include <span>
#include <string>

namespace qv {

// A list's selection text stops growing once it reaches this many characters.
inline constexpr size_t SELECTION_TEXT_LIMIT = 500;

// "UNCHECKED" for 0, "CHECKED" for 1, "UNKNOWN" for anything else.
std::string checkStateText(int state);

// "ITEMSELECTED" (or "ITEMSELECTED_ENTER") followed by " %d" with index + 1 for each
// selected 0-based index in ascending order; an index not above the previous one ends
// the list, and no number is added once the text has reached SELECTION_TEXT_LIMIT.
std::string selectionText(bool enter, std::span<const int> selectedIndexes);

// "MENUSELECT %d" with the chosen menu item's id.
std::string menuSelectText(int itemId);

}  // namespace qv
