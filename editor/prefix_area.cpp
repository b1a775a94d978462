// Prefix cursor and pending line-command table; see prefix_area.h.
#include "editor/prefix_area.h"

#include <algorithm>

namespace qv {

void registerPrefixLine(PendingLineCommands& table, long line) {
    std::vector<PendingLineCommand>& entries = table.entries;
    // A line that already has an entry gets it back, so returning to a line types on into its text
    // instead of opening a second entry for it.
    const auto own = std::find_if(entries.begin(), entries.end(),
                                  [line](const PendingLineCommand& entry) { return entry.line == line; });
    if (own != entries.end()) {
        table.typing = int(own - entries.begin());
        return;
    }
    // A last entry with no text yet was only landed on; it is moved to this line rather than
    // adding another entry.
    if (!entries.empty() && entries.back().text.empty()) {
        entries.back().line = line;
        table.typing = int(entries.size()) - 1;
        return;
    }
    // With 10 entries, the last holding text, an 11th line gets no entry, and typing -1 makes
    // typeIntoPrefix refuse its bytes.
    if (entries.size() >= PENDING_LINE_COMMAND_LIMIT) {
        table.typing = -1;
        return;
    }
    entries.push_back(PendingLineCommand{{}, line});
    table.typing = int(entries.size()) - 1;
}

bool typeIntoPrefix(PendingLineCommands& table, PrefixCursor& cursor, char byte) {
    // Covers both -1 (table full) and an index past the entries.
    if (table.typing < 0 || size_t(table.typing) >= table.entries.size()) return false;
    std::string& text = table.entries[size_t(table.typing)].text;
    // Column 4 on text "ab": the text is padded to "ab  " and index 3 is overwritten, giving "ab "
    // plus the byte.
    const size_t at = size_t(std::clamp(cursor.column, 1, PREFIX_COLUMNS) - 1);
    if (text.size() <= at) text.resize(at + 1, ' ');
    text[at] = byte;
    // At column 7 the column stays, so further bytes keep overwriting the seventh position.
    cursor.column = std::min(cursor.column + 1, PREFIX_COLUMNS);
    return true;
}

const std::string* pendingTextOf(const PendingLineCommands& table, long line) {
    // Entries without text are skipped, so a line only landed on shows nothing pending.
    for (const PendingLineCommand& entry : table.entries)
        if (entry.line == line && !entry.text.empty()) return &entry.text;
    return nullptr;
}

bool prefixLeft(PrefixCursor& cursor) {
    if (cursor.column <= 1) return false;
    --cursor.column;
    return true;
}

bool prefixRight(PrefixCursor& cursor) {
    if (cursor.column >= PREFIX_COLUMNS) return false;
    ++cursor.column;
    return true;
}

bool prefixUp(PrefixCursor& cursor) {
    if (cursor.line <= 1) return false;
    --cursor.line;
    return true;
}

bool prefixDown(PrefixCursor& cursor, long lineCount) {
    if (cursor.line >= lineCount) return false;
    ++cursor.line;
    return true;
}

}  // namespace qv
