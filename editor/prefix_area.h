// The prefix area of line-command mode: its cursor (a line and a column 1 to 7) and
// the table of pending line commands typed into it, at most 10, each the text typed
// over one line's number. The line-command executor reads the table; nothing here
// runs a command.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qv {

inline constexpr int PREFIX_COLUMNS = 7;
inline constexpr size_t PENDING_LINE_COMMAND_LIMIT = 10;

struct PrefixCursor {
    long line = 1;
    int column = 1;  // 1 to PREFIX_COLUMNS
};

struct PendingLineCommand {
    std::string text;  // at most PREFIX_COLUMNS bytes; empty until something is typed
    long line = 0;     // the line's number as it was when typed
};

struct PendingLineCommands {
    std::vector<PendingLineCommand> entries;
    int typing = -1;  // the entry typing goes into; -1 for none (the table was full)
};

// Gives the line an entry as the prefix cursor lands on it: its existing entry, else a
// new one when the last entry holds text (none when 10 are pending), else the last,
// still empty entry.
void registerPrefixLine(PendingLineCommands& table, long line);
// Types `byte` into the entry being typed at the cursor column (overwriting there,
// blanks filling any gap before it) and moves the column right, at most to column 7.
// False (nothing typed) when no entry is being typed: the 11th line is refused.
bool typeIntoPrefix(PendingLineCommands& table, PrefixCursor& cursor, char byte);
// The text pending for `line`, or null when it has none.
const std::string* pendingTextOf(const PendingLineCommands& table, long line);

// Column moves within 1..7 and line moves within 1..lineCount; false when refused.
bool prefixLeft(PrefixCursor& cursor);
bool prefixRight(PrefixCursor& cursor);
bool prefixUp(PrefixCursor& cursor);
bool prefixDown(PrefixCursor& cursor, long lineCount);

}  // namespace qv
