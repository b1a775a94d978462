// The line-command executor; see line_commands.h.
#include "editor/line_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "editor/selection_edit.h"

namespace qv {

namespace {

// A block of lines, inclusive; first 0 when the command is absent.
struct Block {
    long first = 0;
    long last = 0;
    bool present() const { return first > 0; }
    bool contains(long n) const { return present() && n >= first && n <= last; }
    bool overlaps(const Block& other) const {
        return present() && other.present() && first <= other.last && other.first <= last;
    }
};

// What the table asks for, in typed line numbers.
struct Plan {
    long after = 0;    // "a" target
    long before = 0;   // "b" target
    Block source;      // "c", "cc", "m" or "mm"
    bool move = false;
    Block deleteLine;  // "d"
    Block deleteBlock; // "dd"
    Block repeatLine;  // "r"
    Block repeatBlock; // "rr"
};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

Block blockOf(const std::vector<long>& lines) {
    return lines.empty() ? Block{} : Block{std::min(lines[0], lines[1]), std::max(lines[0], lines[1])};
}

// The plan of the table, or nothing when an entry is invalid. `pending` is set when
// any entry holds a command.
std::optional<Plan> planOf(const PendingLineCommands& table, long lineCount, bool& pending) {
    Plan plan;
    std::vector<long> copies, copyPair, moves, movePair, deletes, deletePair, repeats, repeatPair;
    pending = false;
    for (const PendingLineCommand& entry : table.entries) {
        const std::string text = trimmed(entry.text);
        if (text.empty()) continue;
        pending = true;
        const long line = entry.line;
        if (line < 1 || line > lineCount) return std::nullopt;  // the line has gone since
        if (text == "a") plan.after = line;
        else if (text == "b") plan.before = line;
        else if (text == "c") copies.push_back(line);
        else if (text == "cc") copyPair.push_back(line);
        else if (text == "m") moves.push_back(line);
        else if (text == "mm") movePair.push_back(line);
        else if (startsWith(text, "dd")) deletePair.push_back(line);
        else if (startsWith(text, "d")) deletes.push_back(line);
        else if (startsWith(text, "rr")) repeatPair.push_back(line);
        else if (startsWith(text, "r")) repeats.push_back(line);
        else return std::nullopt;
    }
    for (const auto* singles : {&copies, &moves, &deletes, &repeats})
        if (singles->size() > 1) return std::nullopt;
    for (const auto* pair : {&copyPair, &movePair, &deletePair, &repeatPair})
        if (!pair->empty() && pair->size() != 2) return std::nullopt;
    const size_t sources = copies.size() + moves.size() + copyPair.size() / 2 + movePair.size() / 2;
    const bool target = plan.after > 0 || plan.before > 0;
    if (sources > 1 || (sources == 1) != target) return std::nullopt;

    plan.move = !moves.empty() || !movePair.empty();
    if (!copies.empty()) plan.source = {copies[0], copies[0]};
    if (!moves.empty()) plan.source = {moves[0], moves[0]};
    if (!copyPair.empty()) plan.source = blockOf(copyPair);
    if (!movePair.empty()) plan.source = blockOf(movePair);
    if (!deletes.empty()) plan.deleteLine = {deletes[0], deletes[0]};
    plan.deleteBlock = blockOf(deletePair);
    if (!repeats.empty()) plan.repeatLine = {repeats[0], repeats[0]};
    plan.repeatBlock = blockOf(repeatPair);
    if (plan.after > 0) plan.before = 0;  // "a" wins

    // Lines inserted inside a moved block would be removed with it.
    const long insertAt = plan.after > 0 ? plan.after + 1 : plan.before;
    if (plan.move && insertAt > plan.source.first && insertAt <= plan.source.last) return std::nullopt;
    // A line is deleted at most once, and a repeated line not at all.
    const Block movedAway = plan.move ? plan.source : Block{};
    const std::array<const Block*, 3> removed{&movedAway, &plan.deleteLine, &plan.deleteBlock};
    for (size_t i = 0; i < removed.size(); ++i) {
        for (size_t j = i + 1; j < removed.size(); ++j)
            if (removed[i]->overlaps(*removed[j])) return std::nullopt;
        if (removed[i]->overlaps(plan.repeatLine) || removed[i]->overlaps(plan.repeatBlock)) return std::nullopt;
    }
    return plan;
}

// Runs the plan's steps, keeping every line number of the plan on its line as lines
// come and go.
class Executor {
public:
    Executor(Document& document, Plan plan) : document_(document), plan_(plan) {}

    LineCommandOutcome run() {
        if (plan_.source.present()) {
            const long target = plan_.after > 0 ? plan_.after + 1 : plan_.before;
            if (!copyBlock(plan_.source, target)) return failure_;
            if (plan_.move && !removeBlock(plan_.source)) return failure_;
        }
        if (plan_.deleteLine.present() && !removeBlock(plan_.deleteLine)) return failure_;
        if (plan_.deleteBlock.present() && !removeBlock(plan_.deleteBlock)) return failure_;
        if (plan_.repeatLine.present() && !copyBlock(plan_.repeatLine, plan_.repeatLine.last + 1)) return failure_;
        if (plan_.repeatBlock.present() && !copyBlock(plan_.repeatBlock, plan_.repeatBlock.last + 1)) return failure_;
        return LineCommandOutcome::Ran;
    }

    std::optional<ClipContent> copied;

private:
    std::vector<long*> numbers() {
        return {&plan_.after, &plan_.before, &plan_.source.first, &plan_.source.last, &plan_.deleteLine.first,
                &plan_.deleteLine.last, &plan_.deleteBlock.first, &plan_.deleteBlock.last, &plan_.repeatLine.first,
                &plan_.repeatLine.last, &plan_.repeatBlock.first, &plan_.repeatBlock.last};
    }

    // Copies the block to the clipboard content and pastes it as lines of their own
    // in front of line `target` (after the last line when it is one past it).
    bool copyBlock(const Block& block, long target) {
        ClipContent content = copyRange(document_, wholeLines(block.first, block.last));
        const long lines = long(content.records.size());
        const long count = long(document_.lineCount());
        ViewState at;
        const bool atEnd = target > count;
        if (atEnd) {
            // A pasted line needs a line to stand before: an empty one, removed afterwards.
            if (!insertAfter(document_, uint32_t(count))) return fail(LineCommandOutcome::NoMemory);
            target = count + 1;
        }
        at.cursorLine = target;
        at.cursorColumn = 1;
        const PasteResult pasted = pasteContent(document_, at, content, true);
        if (pasted != PasteResult::Pasted) {
            if (atEnd) eraseLines(document_, uint32_t(target), 1);
            return fail(pasted == PasteResult::NoMemory ? LineCommandOutcome::NoMemory : LineCommandOutcome::TooLong);
        }
        if (atEnd) eraseLines(document_, uint32_t(target + lines), 1);
        for (long* n : numbers())
            if (*n >= target) *n += lines;
        copied = std::move(content);
        return true;
    }

    bool removeBlock(const Block& block) {
        const Block removed = block;
        ViewState at;
        if (!deleteRange(document_, at, wholeLines(removed.first, removed.last), true))
            return fail(LineCommandOutcome::NoMemory);
        const long lines = removed.last - removed.first + 1;
        for (long* n : numbers())
            if (*n > removed.last) *n -= lines;
        return true;
    }

    bool fail(LineCommandOutcome outcome) {
        failure_ = outcome;
        return false;
    }

    Document& document_;
    Plan plan_;
    LineCommandOutcome failure_ = LineCommandOutcome::NoMemory;
};

}  // namespace

LineCommandRun runLineCommands(Document& document, ViewState& view, const PendingLineCommands& table) {
    bool pending = false;
    const std::optional<Plan> plan = planOf(table, long(document.lineCount()), pending);
    if (!pending) return {LineCommandOutcome::NothingPending, std::nullopt};
    if (!plan) return {LineCommandOutcome::Invalid, std::nullopt};
    EditStep step(document, &view);  // the whole run is one step of the history
    const long cursorLine = view.cursorLine;
    const long cursorColumn = view.cursorColumn;
    Executor executor(document, *plan);
    LineCommandRun run{executor.run(), std::move(executor.copied)};
    view.cursorLine = std::min(cursorLine, long(document.lineCount()));
    view.cursorColumn = cursorColumn;
    return run;
}

}  // namespace qv
