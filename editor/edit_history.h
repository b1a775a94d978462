// EditHistory: undo and redo for one document. Every change the document's primitives
// (document.h) make to its line store is recorded as the operation that restores what
// was there: put these bytes back at this column of this line, take these lines out
// again, put these lines back. The operations of one action (a key, a command, a line-
// command run, a Replace All) form a step, which also knows where the cursor and the
// selection stood before and after it. Undo applies a step's operations in reverse
// order through the same primitives, which record what they replace: that record is the
// step that redo applies, and redo's record is the step undo applies again. A run of
// typing in one line is one step.
//
// The history holds at most its limit in bytes and drops its oldest steps beyond it. A
// step that alone would pass the limit is not kept, and the steps before it go with it
// (they no longer lead anywhere). The Modified flag follows the history: it is clear
// exactly in the state last saved (or loaded).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/view_state.h"

namespace qv {

struct Document;
class LineStore;

inline constexpr size_t HISTORY_LIMIT_DEFAULT = size_t(64) << 20;
// The environment variable that sets the limit of new documents.
inline constexpr const char* HISTORY_LIMIT_VARIABLE = "QUORVANE_UNDO_LIMIT";

// A limit in bytes: digits, optionally followed by K, M or G (binary multiples, either
// case); 0 turns undo off. Nothing for any other text or a value past SIZE_MAX.
std::optional<size_t> parseHistoryLimit(std::string_view text);
// QUORVANE_UNDO_LIMIT when it is set and parses, else HISTORY_LIMIT_DEFAULT.
size_t historyLimitFromEnvironment();

enum class StepKind : uint8_t { Change, Typing };

// Asked before a change runs that the history cannot hold; true runs it without undo
// (the history is then dropped), false leaves the document as it was.
using UndoConsent = std::function<bool()>;

class EditHistory {
public:
    explicit EditHistory(size_t limit = historyLimitFromEnvironment()) : limit_(limit) {}
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    size_t limit() const { return limit_; }
    // Drops the oldest steps beyond the new limit; 0 drops all and records nothing more.
    void setLimit(size_t bytes);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    size_t undoSteps() const { return undo_.size(); }
    size_t redoSteps() const { return redo_.size(); }
    // The kept steps' bytes (their operations and records), counted against the limit.
    size_t bytesHeld() const { return held_; }
    // No steps; the document as it stands is the saved state (after a load or File New).
    void reset();

    // Undoes the last step: the document, the cursor and the selection as they were
    // before it. False when there is none, or the pool ran out on the way (the history
    // is then dropped: the document stands between the two states).
    bool undo(Document& document, ViewState& view);
    // Does the last undone step again; the cursor and selection as it left them.
    bool redo(Document& document, ViewState& view);
    // The document as it stands has just been saved: Modified clears, and comes back
    // whenever undo or redo leaves this state.
    void markSaved(Document& document);

    // ---- Steps: EditStep opens and closes them ----
    // Opens a step (true) or, inside an open one, only counts the nesting (false).
    bool begin(StepKind kind, const ViewState* view);
    // Closes a step; the outermost one is kept (joining a typing step to the typing before
    // it), or drops the history when the step could not be recorded; sets Modified.
    void end(Document& document, const ViewState* view);
    // False when `bytes` more would make the open step larger than the history may keep.
    // Always true without history or once the step is given up.
    bool canRecord(uint64_t bytes) const;
    // Puts back everything the open step changed and forgets it (the step stays open).
    // False when the pool ran out on the way.
    bool rollBack(Document& document);
    // The open step goes on unrecorded: at its end the history is dropped.
    void forgo();

    // ---- Recording: the document's primitives call these inside a step ----
    // Line n's text is about to change from `oldText` to `newText` (the change cannot
    // fail any more).
    void recordTextChange(uint32_t n, const uint8_t* oldText, uint32_t oldLength, const uint8_t* newText,
                          uint32_t newLength);
    // `count` lines were inserted from line `first` on.
    void recordInsertedLines(uint32_t first, uint32_t count);
    // Lines first .. first + count - 1 of `lines` are about to be removed.
    void recordRemovedLines(const LineStore& lines, uint32_t first, uint32_t count);
    // The bytes recording the removal of those lines takes at most.
    static uint64_t removalSize(const LineStore& lines, uint32_t first, uint32_t count);
    // The bytes recording a change of one line that replaces `replaced` bytes takes at most.
    static uint64_t textChangeSize(uint64_t replaced);

private:
    // Where the cursor stands in a state; `known` is false for a change made without a
    // view (undo then leaves the cursor where it is).
    struct CursorPlace {
        bool known = false;
        long line = 1;
        long column = 1;
        Selection selection;
        bool operator==(const CursorPlace&) const = default;
    };
    struct Step {
        std::vector<uint8_t> ops;  // restoring operations, encoded one after another
        uint64_t done = 0;         // the state they apply to
        uint64_t undone = 0;       // the state they lead back to
        CursorPlace doneAt;
        CursorPlace undoneAt;
        StepKind kind = StepKind::Change;
    };
    static CursorPlace placeOf(const ViewState* view);
    static size_t sizeOf(const Step& step) { return sizeof(Step) + step.ops.capacity(); }
    bool keeping() const { return limit_ > 0 && !unrecordable_ && !discarding_; }
    uint64_t current() const { return undo_.empty() ? base_ : undo_.back().done; }
    void giveUp();  // the open step cannot be kept
    void dropAll(uint64_t state);
    void trim();
    bool joinsTyping() const;
    void showModified(Document& document) const;
    // Records "put `count` bytes back at `column` of line n in place of `takeOut` bytes",
    // joined with the step's last operation when that touches the same bytes.
    void recordPutBytes(uint32_t n, uint32_t column, uint32_t takeOut, const uint8_t* bytes, uint32_t count);
    // Undo (from undo_ to redo_) or redo (the other way): applies the last step of `from`
    // and puts its record, the step that goes back, on `to`.
    bool travel(Document& document, ViewState& view, std::deque<Step>& from, std::deque<Step>& to);
    // Applies a step's operations in reverse order, recording into a fresh open step.
    bool replay(Document& document, const std::vector<uint8_t>& ops);
    // Applies operations from the last to the first; false when one fails.
    bool applyBackwards(Document& document, const std::vector<uint8_t>& ops);
    static void placeCursor(Document& document, ViewState& view, const CursorPlace& place);

    std::deque<Step> undo_;  // oldest first
    std::deque<Step> redo_;  // the next to redo last
    size_t held_ = 0;
    size_t limit_;
    uint64_t base_ = 1;   // the state before the oldest kept step
    uint64_t saved_ = 1;  // the state last saved
    uint64_t nextState_ = 2;
    int depth_ = 0;  // nesting of open steps
    Step open_;
    bool changed_ = false;       // the open step changed the document
    bool unrecordable_ = false;  // the open step cannot be kept
    bool discarding_ = false;    // rolling back: nothing is recorded
    bool typingGoesOn_ = false;  // the last step is typing that the next typing may join
    std::vector<uint8_t> lineText_;  // a line's text as undo or redo rebuilds it
};

// Opens a step of the document's history for its lifetime (nested ones join the
// outermost). `view` gives the cursor before and after; the primitives open steps
// without one, so a change made outside any step is still a step of its own.
class EditStep {
public:
    explicit EditStep(Document& document, const ViewState* view = nullptr, StepKind kind = StepKind::Change);
    ~EditStep();
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

private:
    Document& document_;
    const ViewState* view_;
};

}  // namespace qv
