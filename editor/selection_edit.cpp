// Copy, delete and paste of selected ranges; see selection_edit.h.
#include "editor/selection_edit.h"

#include <algorithm>

namespace qv {

namespace {

// Copies bytes [from, to) of line n, with `to` cut to the line's length. Example: "abcdef" with
// from 2 and to 10 gives "cdef". Any range that is empty after the cut gives no bytes.
std::vector<uint8_t> bytesOf(const Document& document, long n, size_t from, size_t to) {
    const Line& line = lineByNumber(document, n);
    to = std::min<size_t>(to, line.length);
    if (from >= to) return {};
    return std::vector<uint8_t>(line.text + from, line.text + to);
}

// The range with its end line brought inside the document.
SelectionRange withinDocument(const Document& document, SelectionRange range) {
    // The start line stays within 1 .. count; an empty document counts as one line.
    const long count = long(document.lineCount());
    range.startLine = std::clamp(range.startLine, 1L, std::max(count, 1L));
    // An end line past the document becomes count + 1 with column 0: the range then runs through
    // the last line's end.
    if (range.endLine > count) {
        range.endLine = count + 1;
        range.endColumn = 0;
    }
    // An end line before the start line is raised to it.
    range.endLine = std::max(range.endLine, range.startLine);
    return range;
}

bool storeText(Document& document, uint32_t n, const std::vector<uint8_t>& bytes) {
    return storeLineText(document, n, bytes, GrowMargin::Paste);
}

// The cursor may stand one past the line's end only in insert mode, and at column 1 on an empty
// line.
long cursorLimit(const Document& document, long line, bool insertMode) {
    return std::max(long(lengthOfLine(document, line)) + (insertMode ? 1 : 0), 1L);
}

}  // namespace

bool hasSelection(const Selection& selection) {
    // The anchor line must also be at least 1.
    return selection.anchorLine >= 1 && selection.endLine >= 1 && selection.endColumn >= 0;
}

SelectionRange orderedSelection(const Selection& selection) {
    // At equal positions the anchor counts as the start.
    const bool anchorFirst = selection.anchorLine < selection.endLine ||
                             (selection.anchorLine == selection.endLine && selection.anchorColumn <= selection.endColumn);
    if (anchorFirst) return {selection.anchorLine, selection.anchorColumn, selection.endLine, selection.endColumn};
    return {selection.endLine, selection.endColumn, selection.anchorLine, selection.anchorColumn};
}

SelectionRange wholeLines(long first, long last) { return {first, 1, last + 1, 0}; }

ClipContent copyRange(const Document& document, const SelectionRange& selected) {
    const SelectionRange range = withinDocument(document, selected);
    // The 1-based inclusive start column becomes a 0-based index. An inclusive end column equals
    // the 0-based exclusive bound, so columns 3..5 copy indexes 2..4.
    const size_t from = size_t(std::max(range.startColumn, 1L) - 1);
    ClipContent content;
    if (range.startLine == range.endLine) {
        content.records.push_back(bytesOf(document, range.startLine, from, size_t(std::max(range.endColumn, 0L))));
        return content;
    }
    // Over several lines: the start line from the start column on, then every line between as a
    // whole.
    content.records.push_back(bytesOf(document, range.startLine, from, SIZE_MAX));
    for (long n = range.startLine + 1; n < range.endLine; ++n) content.records.push_back(bytesOf(document, n, 0, SIZE_MAX));
    if (range.endColumn > 0) {
        content.records.push_back(bytesOf(document, range.endLine, 0, size_t(range.endColumn)));
    } else {
        // An end column of 0 adds no record for the end line; the content instead ends with a line
        // break.
        content.endsWithBreak = true;
    }
    return content;
}

bool deleteRange(Document& document, ViewState& view, const SelectionRange& selected, bool insertMode) {
    // The step lives until return, so every change below forms the one history step.
    EditStep step(document, &view);
    const SelectionRange range = withinDocument(document, selected);
    const long s = range.startLine;
    const long e = range.endLine;
    const size_t from = size_t(std::max(range.startColumn, 1L) - 1);
    if (s == e) {
        // Within one line, the whole line is rebuilt without the range and stored back.
        std::vector<uint8_t> bytes = bytesOf(document, s, 0, SIZE_MAX);
        const size_t to = std::min(bytes.size(), size_t(std::max(range.endColumn, 0L)));
        if (from < to) bytes.erase(bytes.begin() + long(from), bytes.begin() + long(to));
        storeText(document, uint32_t(s), bytes);  // shorter: never grows
    } else if (range.endColumn > 0 || from > 0) {
        // The start line keeps its head and takes what follows the range: the end
        // line's rest, or the whole end line when the range ends just before it.
        std::vector<uint8_t> joined = bytesOf(document, s, 0, from);
        // lastRemoved is e when the end line exists. It is count when the range runs to the
        // document's end (e == count + 1), and then nothing follows the range to join.
        const long lastRemoved = std::min(e, long(document.lineCount()));
        if (e == lastRemoved) {
            const std::vector<uint8_t> rest = bytesOf(document, e, size_t(std::max(range.endColumn, 0L)), SIZE_MAX);
            joined.insert(joined.end(), rest.begin(), rest.end());
        }
        if (!storeText(document, uint32_t(s), joined)) return false;
        // Removes lines s + 1 .. lastRemoved, which the join has emptied into line s.
        eraseLines(document, uint32_t(s + 1), uint32_t(lastRemoved - s));
    } else {
        // Start column 1 and end column 0: lines s .. e - 1 go whole, and no line needs joining.
        eraseLines(document, uint32_t(s), uint32_t(e - s));  // whole lines
    }
    // A top line at or after the start moves to the line above the start (at least 1). Both window
    // lines are then cut to the new line count.
    if (long(document.topLine) >= s) document.topLine = uint32_t(std::max(s - 1, 1L));
    const long count = long(document.lineCount());
    document.topLine = std::min<uint32_t>(document.topLine, uint32_t(count));
    document.lineAfterWindow = std::min<uint32_t>(document.lineAfterWindow, uint32_t(count));
    view.cursorLine = std::min(s, count);
    // The cursor returns to the start column, limited to the start line's new length.
    view.cursorColumn = std::clamp(std::max(range.startColumn, 1L), 1L, cursorLimit(document, view.cursorLine, insertMode));
    clearSelection(view);
    return true;
}

PasteResult pasteContent(Document& document, ViewState& view, const ClipContent& content, bool insertMode) {
    EditStep step(document, &view);
    // The cursor line is taken within the document. A cursor past the line's end pastes at its
    // end.
    const long n = std::clamp(view.cursorLine, 1L, long(document.lineCount()));
    const std::vector<uint8_t> line = bytesOf(document, n, 0, SIZE_MAX);
    const size_t at = std::min(size_t(std::max(view.cursorColumn, 1L) - 1), line.size());
    const std::vector<uint8_t> head(line.begin(), line.begin() + long(at));
    const std::vector<uint8_t> rest(line.begin() + long(at), line.end());
    // An empty content pastes nothing, yet reports Pasted.
    if (content.records.empty()) return PasteResult::Pasted;

    // The texts of line n and of the lines that follow it, built before anything changes.
    std::vector<std::vector<uint8_t>> texts(content.records.begin(), content.records.end());
    // The part before the cursor goes in front of the first record.
    texts.front().insert(texts.front().begin(), head.begin(), head.end());
    long cursorLine = n + long(texts.size()) - 1;
    // The cursor column is taken before the rest is appended, so it stands right behind the pasted
    // bytes. Example: "hello" with the cursor at 3 and the content "XY" gives "heXYllo" with the
    // cursor at 5.
    long cursorColumn = long(texts.back().size()) + 1;
    if (content.endsWithBreak) {
        texts.push_back(rest);
        cursorLine = n + long(texts.size()) - 1;
        cursorColumn = 1;
    } else {
        texts.back().insert(texts.back().end(), rest.begin(), rest.end());
    }
    // Both limits are checked before anything changes. The subtraction form keeps the count check
    // from overflowing.
    for (const std::vector<uint8_t>& text : texts)
        if (text.size() > LINE_LENGTH_LIMIT) return PasteResult::TooLong;
    const uint32_t added = uint32_t(texts.size() - 1);
    if (added > LINE_COUNT_LIMIT - document.lineCount()) return PasteResult::TooManyLines;

    if (!insertLines(document, uint32_t(n), added)) return PasteResult::NoMemory;
    bool stored = true;
    // The new lines n + 1 .. n + added are filled first and line n last. A failed store then
    // leaves line n untouched, and the rollback only erases the new lines.
    for (uint32_t i = 1; i <= added && stored; ++i) stored = storeText(document, uint32_t(n) + i, texts[i]);
    if (stored) stored = storeText(document, uint32_t(n), texts.front());
    if (!stored) {
        eraseLines(document, uint32_t(n) + 1, added);
        return PasteResult::NoMemory;
    }
    view.cursorLine = cursorLine;
    view.cursorColumn = std::min(cursorColumn, cursorLimit(document, cursorLine, insertMode));
    return PasteResult::Pasted;
}

}  // namespace qv
