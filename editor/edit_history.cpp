// Undo and redo of a document's changes; see edit_history.h.
#include "editor/edit_history.h"

#include <algorithm>
#include <cstdlib>

#include "editor/document.h"

namespace qv {

namespace {

// The restoring operations. Each is its kind byte, its numbers (7 bits a byte, lowest
// first, the top bit set on every byte but the last), its bytes, and then its own length
// written so that it reads backwards (the same groups, highest first, the top bit set on
// every byte but the first), so that a step's operations walk from the last to the first.
enum OpKind : uint8_t {
    PUT_BYTES = 1,   // line, column (from 0), bytes to take out, count, then the bytes to put in
    TAKE_LINES = 2,  // first line, count
    PUT_LINES = 3,   // line to insert after, count, then each line's length and bytes
};

constexpr size_t NUMBER_MAX = 10;                       // the most one number takes
constexpr size_t OP_OVERHEAD = 1 + 5 * NUMBER_MAX;      // the most an operation takes beside its bytes
constexpr size_t FIRST_RESERVE = 64;                    // a step's first operations, typing's in one go

size_t numberSize(uint64_t value) {
    size_t size = 1;
    for (; value >= 0x80; value >>= 7) ++size;
    return size;
}

void putNumber(std::vector<uint8_t>& out, uint64_t value) {
    for (; value >= 0x80; value >>= 7) out.push_back(uint8_t(value | 0x80));
    out.push_back(uint8_t(value));
}

uint64_t takeNumber(const uint8_t*& at) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *at++;
        value |= uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
}

// Ends the operation begun at `start` with its length.
void closeOp(std::vector<uint8_t>& ops, size_t start) {
    const uint64_t length = ops.size() - start;
    const int groups = int(numberSize(length));
    for (int i = groups - 1; i >= 0; --i) {
        const uint8_t group = uint8_t((length >> (7 * i)) & 0x7F);
        ops.push_back(i == groups - 1 ? group : uint8_t(group | 0x80));
    }
}

// Where the operation that ends at `end` begins.
size_t opStartBefore(const std::vector<uint8_t>& ops, size_t end) {
    uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = ops[--end];
        length |= uint64_t(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) break;
    }
    return end - length;
}

struct Op {
    OpKind kind;
    uint64_t line;    // PUT_BYTES: the line; TAKE_LINES: the first; PUT_LINES: the one before
    uint64_t column;  // PUT_BYTES
    uint64_t count;   // PUT_BYTES: bytes to take out; TAKE_LINES, PUT_LINES: lines
    uint64_t byteCount;    // PUT_BYTES: bytes to put in
    const uint8_t* bytes;  // PUT_BYTES: the bytes; PUT_LINES: the lines
};

Op decode(const uint8_t* at) {
    Op op{OpKind(*at++), 0, 0, 0, 0, nullptr};
    op.line = takeNumber(at);
    if (op.kind == PUT_BYTES) op.column = takeNumber(at);
    op.count = takeNumber(at);
    if (op.kind == PUT_BYTES) op.byteCount = takeNumber(at);
    op.bytes = at;
    return op;
}

void putLines(std::vector<uint8_t>& ops, OpKind kind, uint64_t line, uint64_t count) {
    const size_t start = ops.size();
    ops.push_back(kind);
    putNumber(ops, line);
    putNumber(ops, count);
    if (kind == TAKE_LINES) closeOp(ops, start);
}

// A step's operations keep their capacity unless it wastes more than this: most steps
// are a few bytes, and a second allocation for each would cost more than it saves.
constexpr size_t SPARE_KEPT = FIRST_RESERVE;

void fitCapacity(std::vector<uint8_t>& ops) {
    if (ops.capacity() - ops.size() > SPARE_KEPT) ops.shrink_to_fit();
}

// `text` is the line's new text, built in a buffer kept for the purpose.
bool applyOp(Document& document, const Op& op, std::vector<uint8_t>& text) {
    const uint64_t count = document.lineCount();
    switch (op.kind) {
    case PUT_BYTES: {
        if (op.line < 1 || op.line > count) return false;
        const Line line = lineByNumber(document, static_cast<long long>(op.line));
        if (op.column + op.count > line.length) return false;
        text.assign(line.text, line.text + op.column);
        text.insert(text.end(), op.bytes, op.bytes + op.byteCount);
        text.insert(text.end(), line.text + op.column + op.count, line.text + line.length);
        return storeLineText(document, uint32_t(op.line), text, GrowMargin::Paste);
    }
    case TAKE_LINES:
        if (op.line < 1 || op.count == 0 || op.line + op.count - 1 > count) return false;
        removeLines(document, uint32_t(op.line), uint32_t(op.count));
        return true;
    case PUT_LINES: {
        if (op.line > count || !insertLines(document, uint32_t(op.line), uint32_t(op.count))) return false;
        const uint8_t* at = op.bytes;
        for (uint64_t i = 1; i <= op.count; ++i) {
            const uint64_t length = takeNumber(at);
            if (length > 0 && !setLineText(document, uint32_t(op.line + i), at, uint32_t(length), GrowMargin::Paste))
                return false;
            at += length;
        }
        return true;
    }
    }
    return false;
}

}  // namespace

std::optional<size_t> parseHistoryLimit(std::string_view text) {
    size_t digits = 0;
    uint64_t value = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + uint64_t(text[digits] - '0');
    }
    if (digits == 0 || text.size() - digits > 1) return std::nullopt;
    int shift = 0;
    if (digits < text.size()) {
        switch (text[digits]) {
        case 'K': case 'k': shift = 10; break;
        case 'M': case 'm': shift = 20; break;
        case 'G': case 'g': shift = 30; break;
        default: return std::nullopt;
        }
    }
    if (value > (uint64_t(SIZE_MAX) >> shift)) return std::nullopt;
    return size_t(value << shift);
}

size_t historyLimitFromEnvironment() {
    const char* text = std::getenv(HISTORY_LIMIT_VARIABLE);
    const std::optional<size_t> limit = text != nullptr ? parseHistoryLimit(text) : std::nullopt;
    return limit.value_or(HISTORY_LIMIT_DEFAULT);
}

// ---- The kept steps ----

void EditHistory::setLimit(size_t bytes) {
    limit_ = bytes;
    if (limit_ == 0) dropAll(current());
    trim();
}

void EditHistory::reset() {
    dropAll(nextState_++);
    saved_ = base_;
    typingGoesOn_ = false;
}

void EditHistory::dropAll(uint64_t state) {
    undo_.clear();
    redo_.clear();
    held_ = 0;
    base_ = state;
}

void EditHistory::trim() {
    while (held_ > limit_ && !undo_.empty()) {
        base_ = undo_.front().done;
        held_ -= sizeOf(undo_.front());
        undo_.pop_front();
    }
    while (held_ > limit_ && !redo_.empty()) {  // the farthest redo first
        held_ -= sizeOf(redo_.front());
        redo_.pop_front();
    }
}

void EditHistory::showModified(Document& document) const {
    if (current() == saved_) document.flags &= uint8_t(~DocFlags::Modified);
    else document.flags |= DocFlags::Modified;
}

void EditHistory::markSaved(Document& document) {
    saved_ = current();
    typingGoesOn_ = false;
    showModified(document);
}

EditHistory::CursorPlace EditHistory::placeOf(const ViewState* view) {
    if (view == nullptr) return CursorPlace{};
    return CursorPlace{true, view->cursorLine, view->cursorColumn, view->selection};
}

void EditHistory::placeCursor(Document& document, ViewState& view, const CursorPlace& place) {
    const long count = long(std::max(document.lineCount(), 1u));
    if (place.known) {
        view.cursorLine = place.line;
        view.cursorColumn = place.column;
        view.selection = place.selection;
    }
    view.cursorLine = std::clamp(view.cursorLine, 1L, count);
    view.cursorColumn = std::max(view.cursorColumn, 1L);
}

// ---- Steps ----

bool EditHistory::begin(StepKind kind, const ViewState* view) {
    if (depth_++ > 0) return false;
    open_ = Step{};
    open_.kind = kind;
    open_.undoneAt = placeOf(view);
    changed_ = false;
    unrecordable_ = false;
    return true;
}

bool EditHistory::joinsTyping() const {
    if (!typingGoesOn_ || open_.kind != StepKind::Typing || undo_.empty()) return false;
    const Step& last = undo_.back();
    return last.kind == StepKind::Typing && last.done != saved_ && last.doneAt.known && last.doneAt == open_.undoneAt &&
           open_.doneAt.line == open_.undoneAt.line;
}

void EditHistory::end(Document& document, const ViewState* view) {
    if (--depth_ > 0) return;
    const StepKind kind = open_.kind;
    // Changes that cancel out (a byte typed and taken out again) leave no step.
    if (keeping() && open_.ops.empty()) changed_ = false;
    if (!changed_) {
        open_ = Step{};
        return;
    }
    if (!keeping()) {
        dropAll(nextState_++);  // the steps before no longer lead to this state
    } else {
        open_.doneAt = placeOf(view);
        for (const Step& step : redo_) held_ -= sizeOf(step);
        redo_.clear();
        if (joinsTyping()) {
            Step& last = undo_.back();
            held_ -= sizeOf(last);
            last.ops.insert(last.ops.end(), open_.ops.begin(), open_.ops.end());
            last.done = nextState_++;
            last.doneAt = open_.doneAt;
            held_ += sizeOf(last);
        } else {
            open_.undone = current();
            open_.done = nextState_++;
            if (kind != StepKind::Typing) fitCapacity(open_.ops);
            held_ += sizeOf(open_);
            undo_.push_back(std::move(open_));
        }
    }
    open_ = Step{};
    unrecordable_ = false;
    typingGoesOn_ = kind == StepKind::Typing;
    trim();
    showModified(document);
}

bool EditHistory::canRecord(uint64_t bytes) const {
    return !keeping() || open_.ops.size() + sizeof(Step) + bytes <= limit_;
}

void EditHistory::giveUp() {
    unrecordable_ = true;
    open_.ops = std::vector<uint8_t>();
}

void EditHistory::forgo() { giveUp(); }

bool EditHistory::applyBackwards(Document& document, const std::vector<uint8_t>& ops) {
    for (size_t end = ops.size(); end > 0;) {
        const size_t start = opStartBefore(ops, end);
        if (!applyOp(document, decode(&ops[start]), lineText_)) return false;
        end = start;
    }
    return true;
}

bool EditHistory::rollBack(Document& document) {
    if (unrecordable_) return false;
    discarding_ = true;
    const bool restored = applyBackwards(document, open_.ops);
    discarding_ = false;
    open_.ops.clear();
    changed_ = !restored;
    if (!restored) giveUp();  // the document stands between the two states
    return restored;
}

bool EditHistory::replay(Document& document, const std::vector<uint8_t>& ops) {
    depth_ = 1;
    open_ = Step{};
    changed_ = false;
    unrecordable_ = false;
    bool applied = applyBackwards(document, ops);
    if (applied && document.lines.empty()) applied = insertLines(document, 0, 1);
    depth_ = 0;
    return applied;
}

bool EditHistory::undo(Document& document, ViewState& view) { return travel(document, view, undo_, redo_); }

bool EditHistory::redo(Document& document, ViewState& view) { return travel(document, view, redo_, undo_); }

bool EditHistory::travel(Document& document, ViewState& view, std::deque<Step>& from, std::deque<Step>& to) {
    if (depth_ > 0 || from.empty()) return false;
    Step step = std::move(from.back());
    from.pop_back();
    held_ -= sizeOf(step);
    typingGoesOn_ = false;
    const bool applied = replay(document, step.ops);
    if (!applied) {
        dropAll(nextState_++);
    } else if (!keeping()) {
        // The steps on the other side joined the state this step's record would have led
        // back to: they lead nowhere now.
        for (const Step& other : to) held_ -= sizeOf(other);
        to.clear();
        if (&to == &undo_) base_ = step.undone;
    } else {
        open_.done = step.undone;
        open_.undone = step.done;
        open_.doneAt = step.undoneAt;
        open_.undoneAt = step.doneAt;
        open_.kind = step.kind;
        fitCapacity(open_.ops);
        held_ += sizeOf(open_);
        to.push_back(std::move(open_));
    }
    open_ = Step{};
    unrecordable_ = false;
    placeCursor(document, view, step.undoneAt);
    trim();
    showModified(document);
    return applied;
}

// ---- Recording ----

void EditHistory::recordTextChange(uint32_t n, const uint8_t* oldText, uint32_t oldLength, const uint8_t* newText,
                                   uint32_t newLength) {
    if (discarding_) return;
    if (!keeping()) {
        changed_ = true;
        return;
    }
    // The change is what lies between the common head and the common tail.
    const uint32_t shorter = std::min(oldLength, newLength);
    uint32_t head = 0;
    while (head < shorter && oldText[head] == newText[head]) ++head;
    uint32_t tail = 0;
    while (tail < shorter - head && oldText[oldLength - 1 - tail] == newText[newLength - 1 - tail]) ++tail;
    const uint32_t replaced = oldLength - head - tail;
    const uint32_t put = newLength - head - tail;
    if (replaced == 0 && put == 0) return;
    changed_ = true;
    recordPutBytes(n, head, put, oldText + head, replaced);
}

void EditHistory::recordPutBytes(uint32_t n, uint32_t column, uint32_t takeOut, const uint8_t* bytes, uint32_t count) {
    std::vector<uint8_t>& ops = open_.ops;
    std::vector<uint8_t> joined;
    if (!ops.empty()) {
        const size_t start = opStartBefore(ops, ops.size());
        const Op last = decode(&ops[start]);
        // A line the step inserted is taken out again by its undo, whatever it holds.
        if (last.kind == TAKE_LINES && n >= last.line && n < last.line + last.count) return;
        // This change touches the bytes the last one put in: one operation restores both.
        // In the text between them, the last change put its bytes at [a, a + lenA) and
        // this one replaces [b, b + count), so the text around both is known.
        const uint64_t a = last.column, lenA = last.count, b = column;
        if (last.kind == PUT_BYTES && last.line == n && b <= a + lenA && a <= b + count) {
            const uint64_t from = std::min(a, b);
            const uint64_t to = std::max(a + lenA, b + count);
            if (b < a) joined.assign(bytes, bytes + (a - b));
            joined.insert(joined.end(), last.bytes, last.bytes + last.byteCount);
            if (b + count > a + lenA) joined.insert(joined.end(), bytes + (a + lenA - b), bytes + count);
            const uint64_t joinedTakeOut = to - from - count + takeOut;
            ops.resize(start);
            if (joinedTakeOut == 0 && joined.empty()) return;  // back to how it was
            column = uint32_t(from);
            takeOut = uint32_t(joinedTakeOut);
            bytes = joined.data();
            count = uint32_t(joined.size());
        }
    }
    if (!canRecord(OP_OVERHEAD + count)) {
        giveUp();
        return;
    }
    if (ops.capacity() == 0) ops.reserve(FIRST_RESERVE);
    const size_t start = ops.size();
    ops.push_back(PUT_BYTES);
    putNumber(ops, n);
    putNumber(ops, column);
    putNumber(ops, takeOut);
    putNumber(ops, count);
    ops.insert(ops.end(), bytes, bytes + count);
    closeOp(ops, start);
}

void EditHistory::recordInsertedLines(uint32_t first, uint32_t count) {
    if (discarding_) return;
    changed_ = true;
    if (!keeping()) return;
    std::vector<uint8_t>& ops = open_.ops;
    uint64_t from = first, lines = count;
    if (!ops.empty()) {
        // Lines inserted among or beside lines the step inserted: one block to take out.
        const size_t start = opStartBefore(ops, ops.size());
        const Op last = decode(&ops[start]);
        if (last.kind == TAKE_LINES && first >= last.line && first <= last.line + last.count) {
            ops.resize(start);
            from = last.line;
            lines = last.count + count;
        }
    }
    if (!canRecord(OP_OVERHEAD)) {
        giveUp();
        return;
    }
    if (ops.capacity() == 0) ops.reserve(FIRST_RESERVE);
    putLines(ops, TAKE_LINES, from, lines);
}

uint64_t EditHistory::textChangeSize(uint64_t replaced) { return OP_OVERHEAD + replaced; }

uint64_t EditHistory::removalSize(const LineStore& lines, uint32_t first, uint32_t count) {
    uint64_t size = OP_OVERHEAD;
    uint32_t left = count;
    lines.forEachFrom(first, [&](const Line& line) {
        size += numberSize(line.length) + line.length;
        return --left > 0;
    });
    return size;
}

void EditHistory::recordRemovedLines(const LineStore& lines, uint32_t first, uint32_t count) {
    if (discarding_ || count == 0) return;
    changed_ = true;
    if (!keeping()) return;
    std::vector<uint8_t>& ops = open_.ops;
    if (!ops.empty()) {
        // Lines the step inserted go again: its undo has fewer to take out.
        const size_t start = opStartBefore(ops, ops.size());
        const Op last = decode(&ops[start]);
        if (last.kind == TAKE_LINES && first >= last.line && first + uint64_t(count) <= last.line + last.count) {
            ops.resize(start);
            if (last.count > count) putLines(ops, TAKE_LINES, last.line, last.count - count);
            return;
        }
    }
    const uint64_t size = removalSize(lines, first, count);
    if (!canRecord(size)) {
        giveUp();
        return;
    }
    ops.reserve(ops.size() + size_t(size));
    const size_t start = ops.size();
    putLines(ops, PUT_LINES, first - 1, count);
    uint32_t left = count;
    lines.forEachFrom(first, [&](const Line& line) {
        putNumber(ops, line.length);
        ops.insert(ops.end(), line.text, line.text + line.length);
        return --left > 0;
    });
    closeOp(ops, start);
}

// ---- EditStep ----

EditStep::EditStep(Document& document, const ViewState* view, StepKind kind)
    : document_(document), view_(view) {
    document.history.begin(kind, view);
}

EditStep::~EditStep() { document_.history.end(document_, view_); }

}  // namespace qv
