// Modes, input areas and the Esc rules of the editor window; see input_focus.h.
#include "editor/input_focus.h"

#include <algorithm>

namespace qv {

// Plain mode is the only one without a command line.
bool offersCommandLine(WindowMode mode) { return mode != WindowMode::Plain; }

// Even in line-command mode, the prefix area disappears when line numbers are off.
bool offersPrefixArea(WindowMode mode, bool lineNumbers) { return mode == WindowMode::LineCommand && lineNumbers; }

// Re-checks a remembered focus after a mode or switch change. Prefix and command line fall back to
// the text area once they are no longer offered.
FocusArea availableFocus(FocusArea area, WindowMode mode, bool lineNumbers) {
    switch (area) {
    case FocusArea::Prefix: return offersPrefixArea(mode, lineNumbers) ? area : FocusArea::Text;
    case FocusArea::CommandLine: return offersCommandLine(mode) ? area : FocusArea::Text;
    case FocusArea::None: return area;
    case FocusArea::Text: break;
    }
    return FocusArea::Text;
}

// Esc from the prefix or the command line never changes insert mode. Only the text-area cases
// below can leave it.
EscapeStep escapeFrom(FocusArea from, WindowMode mode, bool lineNumbers, bool insertMode) {
    switch (from) {
    case FocusArea::CommandLine: return {FocusArea::Text, false};
    case FocusArea::Prefix:
        return {offersCommandLine(mode) ? FocusArea::CommandLine : FocusArea::Text, false};
    case FocusArea::None: return {FocusArea::None, false};
    case FocusArea::Text: break;
    }
    switch (mode) {
    case WindowMode::Plain: return {FocusArea::Text, false};
    // With line numbers, repeated Esc cycles Text → Prefix → CommandLine → Text.
    case WindowMode::LineCommand: return {lineNumbers ? FocusArea::Prefix : FocusArea::CommandLine, false};
    case WindowMode::InsertIndicator:
        // The first Esc only leaves insert mode and keeps the text area. A second Esc, with insert
        // mode off, goes to the command line.
        if (insertMode) return {FocusArea::Text, true};
        return {FocusArea::CommandLine, false};
    }
    return {FocusArea::Text, false};
}

std::string commandPrompt(WindowMode mode) {
    switch (mode) {
    case WindowMode::LineCommand: return "===>";
    case WindowMode::InsertIndicator: return ":";
    case WindowMode::Plain: break;
    }
    return {};
}

std::string commandIndicator(WindowMode mode, ScrollAmount amount, bool insertMode) {
    if (mode == WindowMode::InsertIndicator) return insertMode ? "INSERT " : "";
    if (mode != WindowMode::LineCommand) return {};
    switch (amount) {
    case ScrollAmount::Half: return "HALF ";
    case ScrollAmount::Cursor: return "CSR ";
    case ScrollAmount::Page: break;
    }
    return "PAGE ";
}

// Takes the longest over all six amount and insert-mode combinations. Line-command mode gives 5
// ("PAGE "), insert-indicator mode 7 ("INSERT "), and plain mode 0.
int indicatorCells(WindowMode mode) {
    size_t widest = 0;
    for (const ScrollAmount amount : {ScrollAmount::Page, ScrollAmount::Half, ScrollAmount::Cursor})
        for (const bool insertMode : {false, true})
            widest = std::max(widest, commandIndicator(mode, amount, insertMode).size());
    return int(widest);
}

}  // namespace qv
