// The editor window's modes and its three input areas (text area, prefix area, command
// line): which areas a mode offers, where Esc leads from each, and the command line's
// prompt and right-hand indicator text.
#pragma once
#include <cstdint>
#include <string>

namespace qv {

// Plain; line-command mode (command line and, with line numbers, the prefix area);
// insert-indicator mode (command line showing the insert mode).
enum class WindowMode : uint8_t { Plain = 0, LineCommand = 1, InsertIndicator = 2 };

// At most one area takes the keyboard. None: after File Open, until a click into the
// text area gives it the keyboard back; typing does nothing meanwhile.
enum class FocusArea : uint8_t { Text, Prefix, CommandLine, None };

// How far Page Up and Page Down scroll; shown by the indicator in line-command mode.
enum class ScrollAmount : uint8_t { Page, Half, Cursor };

bool offersCommandLine(WindowMode mode);
bool offersPrefixArea(WindowMode mode, bool lineNumbers);
// `area` while the mode and switches still offer it, else the text area (None stays).
FocusArea availableFocus(FocusArea area, WindowMode mode, bool lineNumbers);

// What Esc does: the area that takes the keyboard, and whether insert mode is left
// (insert-indicator mode leaves insert mode before it leaves the text area).
struct EscapeStep {
    FocusArea focus = FocusArea::Text;
    bool leaveInsertMode = false;
    bool operator==(const EscapeStep&) const = default;
};
EscapeStep escapeFrom(FocusArea from, WindowMode mode, bool lineNumbers, bool insertMode);

// "===>" in line-command mode, ":" in insert-indicator mode, empty otherwise.
std::string commandPrompt(WindowMode mode);
// Line-command mode: the scroll amount ("PAGE ", "HALF ", "CSR "); insert-indicator
// mode: "INSERT " while insert mode is on; empty otherwise.
std::string commandIndicator(WindowMode mode, ScrollAmount amount, bool insertMode);
// The widest indicator the mode shows: the command text never runs under it.
int indicatorCells(WindowMode mode);

}  // namespace qv
