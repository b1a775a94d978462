// The text of the editor window's command line and its cursor: typing (insert or
// overtype), the column moves and deletions, and the horizontal offset that keeps the
// cursor inside the row when the text is longer than the row. Also the ring of entered
// command texts that Up and Down recall.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

inline constexpr long COMMAND_TEXT_LIMIT = 249;

// Column and offset: the column (1-based) is at most one past the text and never above
// the limit; `offset` characters of the text are hidden left of the row.
struct CommandEntry {
    std::u32string text;
    long column = 1;
    long offset = 0;
};

// The column after the text (the text's last column when the text is full).
long commandEndColumn(const CommandEntry& entry);

// Puts `character` at the column and moves the column right (as far as the limit
// allows): insert mode inserts, overtype replaces the character there or appends at the
// end. False (nothing changed) when insert mode would pass the limit.
bool typeIntoCommand(CommandEntry& entry, char32_t character, bool insertMode);
// Moves and deletions; false when refused (the caller beeps).
bool commandLeft(CommandEntry& entry);
bool commandRight(CommandEntry& entry);
void commandHome(CommandEntry& entry);
void commandEnd(CommandEntry& entry);
bool commandBackspace(CommandEntry& entry);  // removes the character before the column
bool commandDelete(CommandEntry& entry);     // removes the character at the column
// Replaces the text (cut to the limit) and puts the column at 1.
void setCommandText(CommandEntry& entry, const std::u32string& text);
// Moves the offset so that the column lies within the `visibleCells` shown; true when
// the offset changed (the row must be redrawn).
bool keepCommandColumnInView(CommandEntry& entry, long visibleCells);

inline constexpr size_t COMMAND_HISTORY_SIZE = 25;

// Entered command texts, oldest first; `recalled` is the index of the entry shown by
// the last recall, or entries.size() when none is shown.
struct CommandHistory {
    std::vector<std::u32string> entries;
    size_t recalled = 0;
};

// Keeps an entered text as the newest entry; once 25 are kept the oldest gives way.
// An empty text is not kept. Recall starts again from the newest.
void rememberCommand(CommandHistory& history, const std::u32string& text);
// The entry before (Up) or after (Down) the one shown last, round the ring: the first
// Up after an entry gives the newest, the first Down the oldest. Null when empty.
const std::u32string* recallPrevious(CommandHistory& history);
const std::u32string* recallNext(CommandHistory& history);

}  // namespace qv
