#include "editor/find_replace.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "editor/selection_edit.h"

namespace qv {
namespace {

int hexValue(char c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The text of one line as the search compares it: the stored bytes, or a folded copy.
class LineReader {
public:
    explicit LineReader(const SearchPattern& pattern) : fold_(pattern.foldLines) {
        for (size_t i = 0; i < table_.size(); ++i) table_[i] = uint8_t(i);
        if (fold_) foldCase(pattern.translation, table_.data(), table_.size());
    }

    bool folds() const { return fold_; }
    const std::array<uint8_t, 256>& table() const { return table_; }

    const uint8_t* text(const Line& line) {
        if (!fold_ || line.length == 0) return line.text;
        copy_.resize(line.length);
        for (uint32_t i = 0; i < line.length; ++i) copy_[i] = table_[line.text[i]];
        return copy_.data();
    }

private:
    bool fold_;
    std::array<uint8_t, 256> table_{};
    std::vector<uint8_t> copy_;
};

// The first start column from `first` to `last` (1-based) where the pattern lies; 0 if
// none. Folding compares through the table byte by byte instead of copying the line.
long firstMatch(const uint8_t* text, long first, long last, const std::vector<uint8_t>& pattern, bool fold,
                const std::array<uint8_t, 256>& table) {
    if (first > last) return 0;
    if (pattern.empty()) return first;
    const size_t p = pattern.size();
    if (!fold) {
        const void* hit = memmem(text + first - 1, size_t(last - first) + p, pattern.data(), p);
        return hit == nullptr ? 0 : long(static_cast<const uint8_t*>(hit) - text) + 1;
    }
    const uint8_t head = pattern[0];
    for (long column = first; column <= last; ++column) {
        const uint8_t* at = text + column - 1;
        if (table[at[0]] != head) continue;
        size_t i = 1;
        while (i < p && table[at[i]] == pattern[i]) ++i;
        if (i == p) return column;
    }
    return 0;
}

// The last start column from `first` down to 1 where the pattern lies; 0 if none.
long lastMatch(const uint8_t* text, long first, const std::vector<uint8_t>& pattern) {
    for (long column = first; column >= 1; --column)
        if (pattern.empty() || std::memcmp(text + column - 1, pattern.data(), pattern.size()) == 0) return column;
    return 0;
}

void selectMatch(ViewState& view, long line, long column, size_t length) {
    view.cursorLine = line;
    view.cursorColumn = column;
    view.selection = Selection{line, column, line, column + long(length) - 1};
}

// The text the line would hold with `removed` bytes of it replaced by `inserted` bytes.
bool fits(uint32_t length, size_t removed, size_t inserted) {
    return uint64_t(length) - std::min<uint64_t>(removed, length) + inserted <= REPLACE_LINE_LIMIT;
}

}  // namespace

bool isHexText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

std::vector<uint8_t> hexPairs(std::string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(hexValue(text[i]) << 4 | hexValue(text[i + 1])));
    return bytes;
}

SearchPattern searchPattern(std::string_view text, uint8_t options, Translation translation) {
    SearchPattern pattern;
    pattern.translation = translation;
    if (options & FindOptions::HexString) {
        pattern.bytes = hexPairs(text);
        return pattern;
    }
    pattern.bytes.assign(text.begin(), text.end());
    if (!(options & FindOptions::CaseSensitive)) {
        foldCase(Translation::Ascii, pattern.bytes.data(), pattern.bytes.size());
        pattern.foldLines = true;
    }
    for (uint8_t& byte : pattern.bytes) byte = inputByte(translation, byte);
    return pattern;
}

std::vector<uint8_t> replacementBytes(std::string_view text, uint8_t options, Translation translation) {
    return searchPattern(text, uint8_t((options & ~FindOptions::AllOccurrences) | FindOptions::CaseSensitive),
                         translation)
        .bytes;
}

bool searchOnce(const Document& document, ViewState& view, const SearchPattern& pattern, SearchDirection direction) {
    const long count = long(document.lineCount());
    if (count == 0) return false;
    const long p = long(pattern.bytes.size());
    LineReader reader(pattern);
    long n = std::clamp(view.cursorLine, 1L, count);
    if (direction == SearchDirection::Forwards) {
        long first = std::max(view.cursorColumn, 0L) + 1;
        for (; n <= count; ++n, first = 1) {
            const Line& line = document.lines.line(n);
            const long length = long(line.length);
            if (first > length && !(first == 1 && p == 0)) continue;
            const long column =
                firstMatch(line.text, first, length - p + 1, pattern.bytes, reader.folds(), reader.table());
            if (column != 0) {
                selectMatch(view, n, column, pattern.bytes.size());
                return true;
            }
        }
        return false;
    }
    long first = view.cursorColumn - 1;
    if (view.cursorColumn <= 1) {
        --n;
        first = LONG_MAX;
    }
    for (; n >= 1; --n, first = LONG_MAX) {
        const Line& line = document.lines.line(n);
        const long start = std::min(first, long(line.length) - p + 1);
        if (start < 1) continue;
        const long column = lastMatch(reader.text(line), start, pattern.bytes);
        if (column != 0) {
            selectMatch(view, n, column, pattern.bytes.size());
            return true;
        }
    }
    return false;
}

bool insertAtCursor(Document& document, ViewState& view, const std::vector<uint8_t>& bytes) {
    if (document.lineCount() == 0) return false;
    const uint32_t n = uint32_t(std::clamp(view.cursorLine, 1L, long(document.lineCount())));
    const uint32_t length = document.lines.line(n).length;
    if (!fits(length, 0, bytes.size())) return false;
    if (bytes.empty()) return true;
    const uint32_t grown = length + uint32_t(bytes.size());
    if (!growText(document, n, grown, GrowMargin::Paste)) return false;
    Line& line = document.lines.line(n);
    const uint32_t at = uint32_t(std::clamp(view.cursorColumn - 1, 0L, long(length)));
    std::memmove(line.text + at + bytes.size(), line.text + at, length - at);
    std::memcpy(line.text + at, bytes.data(), bytes.size());
    line.length = grown;
    view.cursorColumn = long(at + bytes.size()) + 1;
    raiseLongestLength(document, grown);
    markModified(document);
    return true;
}

long countAll(const Document& document, ViewState& view, const SearchPattern& pattern) {
    const ViewState saved = view;
    view.cursorLine = 1;
    view.cursorColumn = 0;
    if (!searchOnce(document, view, pattern, SearchDirection::Forwards)) {
        view = saved;
        return 0;
    }
    const ViewState firstMatch = view;
    long found = 1;
    while (searchOnce(document, view, pattern, SearchDirection::Forwards)) ++found;
    view = firstMatch;
    return found;
}

ReplaceResult replaceSelection(Document& document, ViewState& view, const std::vector<uint8_t>& replacement) {
    if (!hasSelection(view.selection) || document.lineCount() == 0) return ReplaceResult::NoSelection;
    const SelectionRange range = orderedSelection(view.selection);
    const long start = std::clamp(range.startLine, 1L, long(document.lineCount()));
    const uint32_t length = lengthOfLine(document, start);
    const size_t removed =
        range.startLine == range.endLine ? size_t(std::max(range.endColumn - std::max(range.startColumn, 1L) + 1, 0L)) : 0;
    if (!fits(length, removed, replacement.size())) return ReplaceResult::TooLong;
    const long column = std::max(range.startColumn, 1L);
    if (removed > 0 || range.startLine != range.endLine) deleteRange(document, view, range, true);
    view.cursorLine = start;
    view.cursorColumn = column;
    if (!insertAtCursor(document, view, replacement)) return ReplaceResult::TooLong;
    clearSelection(view);
    return ReplaceResult::Replaced;
}

ReplaceAllResult replaceAll(Document& document, ViewState& view, const SearchPattern& pattern,
                            const std::vector<uint8_t>& replacement) {
    ReplaceAllResult result;
    const ViewState saved = view;
    view.cursorLine = 1;
    view.cursorColumn = 0;
    const size_t p = pattern.bytes.size();
    while (searchOnce(document, view, pattern, SearchDirection::Forwards)) {
        const long line = view.cursorLine;
        const long column = view.cursorColumn;
        // An empty match with nothing to insert changes nothing but still counts.
        const bool replaced = (p == 0 && replacement.empty()) ||
                              replaceSelection(document, view, replacement) == ReplaceResult::Replaced;
        if (replaced) {
            ++result.replaced;
            // The next search starts behind the inserted text (behind the next byte after an empty match).
            view.cursorColumn = column + long(replacement.size()) - (p == 0 ? 0 : 1);
        } else {
            ++result.refused;
            view.cursorColumn = column;
        }
        view.cursorLine = line;
    }
    if (result.replaced + result.refused == 0) view = saved;
    clearSelection(view);
    return result;
}

}  // namespace qv
