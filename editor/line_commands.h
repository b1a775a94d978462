// The line-command executor: runs the pending line commands of the prefix area ("a",
// "b", "c", "cc", "m", "mm", "d", "dd", "r", "rr") on the document through the
// clipboard operations of selection_edit.h. A table with any invalid entry runs
// nothing, so the user can correct it.
#pragma once
#include <optional>

#include "editor/clipboard_forms.h"
#include "editor/document.h"
#include "editor/prefix_area.h"

namespace qv {

enum class LineCommandOutcome {
    Ran,
    NothingPending,  // no entry holds a command
    Invalid,         // an unknown, unpaired or conflicting entry: nothing changed
    TooLong,         // a copy would make a line or the document too long: stopped there
    NoMemory,        // the pool could not supply the lines: stopped there
};

struct LineCommandRun {
    LineCommandOutcome outcome = LineCommandOutcome::NothingPending;
    // The lines the run copied last (a copy, move or repeat), which the clipboard takes.
    std::optional<ClipContent> copied;
};

// Runs the table on the document, each command on the line it was typed for, line
// numbers following the lines inserted and removed by earlier steps. Order: the copy
// or move to the target, the single delete, the block delete, then the repeats. Rules
// beyond each command's meaning: of several "a" or "b" entries the last counts, and
// "a" wins over "b"; at most one source ("c", "m", a "cc" pair or an "mm" pair), and a
// source needs a target and a target a source; "d", "m", "r" at most once each and the
// pairs exactly twice; a move's target may not lie inside the moved block; a line may
// not be deleted twice, and a repeated line not at all. The cursor stays where it was.
// The run is one step of the history.
LineCommandRun runLineCommands(Document& document, ViewState& view, const PendingLineCommands& table);

}  // namespace qv
