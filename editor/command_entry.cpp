// Command-line text editing and the command history; see command_entry.h.
#include "editor/command_entry.h"

#include <algorithm>

namespace qv {

// A text of 10 characters gives 11; a full text of 249 gives 249, so the column never passes the
// limit.
long commandEndColumn(const CommandEntry& entry) {
    return std::min(long(entry.text.size()) + 1, COMMAND_TEXT_LIMIT);
}

// `at` is the 0-based index under the column. A column one past the text appends even in overtype
// mode, and only this growing path checks the limit.
bool typeIntoCommand(CommandEntry& entry, char32_t character, bool insertMode) {
    const size_t at = size_t(entry.column - 1);
    if (insertMode || at >= entry.text.size()) {
        if (long(entry.text.size()) >= COMMAND_TEXT_LIMIT) return false;
        entry.text.insert(entry.text.begin() + long(at), character);
    } else {
        entry.text[at] = character;
    }
    // Overtyping the last character of a full text leaves the column at 249.
    entry.column = std::min(entry.column + 1, COMMAND_TEXT_LIMIT);
    return true;
}

bool commandLeft(CommandEntry& entry) {
    if (entry.column <= 1) return false;
    --entry.column;
    return true;
}

bool commandRight(CommandEntry& entry) {
    if (entry.column >= commandEndColumn(entry)) return false;
    ++entry.column;
    return true;
}

void commandHome(CommandEntry& entry) { entry.column = 1; }

void commandEnd(CommandEntry& entry) { entry.column = commandEndColumn(entry); }

// The character before the column is the one at the new column's index.
bool commandBackspace(CommandEntry& entry) {
    if (entry.column <= 1) return false;
    --entry.column;
    entry.text.erase(size_t(entry.column - 1), 1);
    return true;
}

bool commandDelete(CommandEntry& entry) {
    // A column past the text has nothing under it to remove.
    if (entry.column > long(entry.text.size())) return false;
    entry.text.erase(size_t(entry.column - 1), 1);
    return true;
}

void setCommandText(CommandEntry& entry, const std::u32string& text) {
    entry.text = text.substr(0, size_t(COMMAND_TEXT_LIMIT));
    // The offset is left as it was.
    entry.column = 1;
}

bool keepCommandColumnInView(CommandEntry& entry, long visibleCells) {
    const long cells = std::max(visibleCells, 1L);
    const long before = entry.offset;
    // Moves the offset only as far as needed: with 80 cells, offset 0 and column 100, 99 >= 80
    // sets the offset to 20, so column 100 is the last cell shown.
    if (entry.column - 1 < entry.offset) entry.offset = entry.column - 1;
    else if (entry.column - 1 >= entry.offset + cells) entry.offset = entry.column - cells;
    return entry.offset != before;
}

void rememberCommand(CommandHistory& history, const std::u32string& text) {
    if (!text.empty()) {
        if (history.entries.size() >= COMMAND_HISTORY_SIZE) history.entries.erase(history.entries.begin());
        history.entries.push_back(text);
    }
    // Runs for an empty text too, so any entry restarts recall from the newest.
    history.recalled = history.entries.size();
}

const std::u32string* recallPrevious(CommandHistory& history) {
    const size_t count = history.entries.size();
    if (count == 0) return nullptr;
    // With 3 entries, repeated Up from recalled 3 gives 2, 1, 0, then 2 again.
    history.recalled = history.recalled == 0 || history.recalled >= count ? count - 1 : history.recalled - 1;
    return &history.entries[history.recalled];
}

const std::u32string* recallNext(CommandHistory& history) {
    const size_t count = history.entries.size();
    if (count == 0) return nullptr;
    // From recalled 3 (none shown) or 2 (the newest), Down gives 0, the oldest.
    history.recalled = history.recalled + 1 >= count ? 0 : history.recalled + 1;
    return &history.entries[history.recalled];
}

}  // namespace qv
