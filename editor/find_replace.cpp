#include "editor/find_replace.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>

#include "editor/selection_edit.h"

namespace qv {
namespace {

int hexValue(char32_t c) {
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Sixteen bytes at once: which of them fold to a byte (a filter for the folded search,
// which then compares every candidate through the fold table).
using Block = uint8_t __attribute__((vector_size(16)));

Block loadBlock(const uint8_t* at) {
    Block block;
    std::memcpy(&block, at, sizeof block);
    return block;
}

// The lanes that hold one of the `sources`.
Block holdsAny(Block v, const std::vector<uint8_t>& sources) {
    Block hits{};
    for (const uint8_t source : sources) hits |= Block(v == source);
    return hits;
}

bool anySet(Block v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// How a search compares lines: the stored bytes, or through the fold table.
class LineMatcher {
public:
    explicit LineMatcher(const SearchPattern& search) : search_(search), pattern_(search.bytes) {
        for (size_t i = 0; i < table_.size(); ++i) table_[i] = search.foldLines ? search.folded[i] : uint8_t(i);
        anchor_ = rareByteIndex();
        if (search.foldLines && !pattern_.empty()) {
            heads_ = sourcesOf(pattern_.front());
            tails_ = sourcesOf(pattern_.back());
        }
    }

    // The first start column from `first` to `last` (1-based) where the pattern lies; 0
    // if none.
    long firstMatch(const uint8_t* text, long first, long last) const {
        if (first > last) return 0;
        if (pattern_.empty()) return first;
        if (anchor_ >= 0) return byRareByte(text, first, last);
        if (search_.foldLines) return foldedByBlocks(text, first, last);
        const size_t p = pattern_.size();
        const void* hit = memmem(text + first - 1, size_t(last - first) + p, pattern_.data(), p);
        return hit == nullptr ? 0 : long(static_cast<const uint8_t*>(hit) - text) + 1;
    }

    // The last start column from `first` down to 1 where the pattern lies; 0 if none.
    long lastMatch(const uint8_t* text, long first) const {
        for (long column = first; column >= 1; --column)
            if (matchesAt(text + column - 1)) return column;
        return 0;
    }

private:
    // The stored bytes that compare equal to a (folded) pattern byte.
    std::vector<uint8_t> sourcesOf(uint8_t folded) const {
        std::vector<uint8_t> sources;
        for (size_t i = 0; i < table_.size(); ++i)
            if (table_[i] == folded) sources.push_back(uint8_t(i));
        return sources;
    }

    bool matchesAt(const uint8_t* at) const {
        for (size_t i = 0; i < pattern_.size(); ++i)
            if (table_[at[i]] != pattern_[i]) return false;
        return true;
    }

    // A byte of the (folded) pattern that only one stored byte compares equal to, so that
    // memchr finds its candidates: punctuation first (rare in text), then letters and
    // signs of other code pages, then blanks and digits; -1 when every byte is a folded
    // letter.
    long rareByteIndex() const {
        std::array<int, 256> sources{};
        for (const uint8_t folded : table_) ++sources[folded];
        long best = -1;
        int bestRank = 0;
        for (size_t i = 0; i < pattern_.size(); ++i) {
            const uint8_t byte = pattern_[i];
            if (sources[byte] != 1) continue;
            const bool blankOrDigit = byte == ' ' || byte == 0x40 || (byte >= '0' && byte <= '9') || byte >= 0xF0;
            const int rank = blankOrDigit ? 1 : std::isalnum(byte) ? 2 : 3;
            if (rank > bestRank) {
                best = long(i);
                bestRank = rank;
            }
        }
        return best;
    }

    long byRareByte(const uint8_t* text, long first, long last) const {
        const uint8_t byte = pattern_[size_t(anchor_)];
        const uint8_t* from = text + first - 1 + anchor_;
        const uint8_t* end = text + last + anchor_;
        while (from < end) {
            const auto* hit = static_cast<const uint8_t*>(std::memchr(from, byte, size_t(end - from)));
            if (hit == nullptr) return 0;
            const uint8_t* start = hit - anchor_;
            if (matchesAt(start)) return long(start - text) + 1;
            from = hit + 1;
        }
        return 0;
    }

    // Sixteen start columns at a time, filtered by their first and last bytes.
    long foldedByBlocks(const uint8_t* text, long first, long last) const {
        constexpr long WIDTH = long(sizeof(Block));
        const size_t p = pattern_.size();
        long column = first;
        for (; column + WIDTH - 1 <= last; column += WIDTH) {
            const uint8_t* at = text + column - 1;
            const Block heads = holdsAny(loadBlock(at), heads_);
            const Block tails = holdsAny(loadBlock(at + p - 1), tails_);
            if (!anySet(heads & tails)) continue;
            for (long i = 0; i < WIDTH; ++i)
                if (matchesAt(at + i)) return column + i;
        }
        for (; column <= last; ++column)
            if (matchesAt(text + column - 1)) return column;
        return 0;
    }

    const SearchPattern& search_;
    const std::vector<uint8_t>& pattern_;
    std::array<uint8_t, 256> table_{};
    long anchor_ = -1;
    std::vector<uint8_t> heads_;  // the bytes that fold to the pattern's first byte
    std::vector<uint8_t> tails_;  // and to its last
};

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

bool isHexText(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), [](char32_t c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

std::vector<uint8_t> hexPairs(std::u32string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(hexValue(text[i]) << 4 | hexValue(text[i + 1])));
    return bytes;
}

std::optional<SearchPattern> searchPattern(std::u32string_view text, uint8_t options, const CodePage& page) {
    SearchPattern pattern;
    if (options & FindOptions::HexString) {
        pattern.bytes = hexPairs(text);
        return pattern;
    }
    std::optional<std::vector<uint8_t>> bytes = storedBytes(page, text);
    if (!bytes) return std::nullopt;
    pattern.bytes = std::move(*bytes);
    if (!(options & FindOptions::CaseSensitive)) {
        foldCase(page, pattern.bytes.data(), pattern.bytes.size());
        pattern.foldLines = true;
        pattern.folded = page.folded;
    }
    return pattern;
}

std::optional<std::vector<uint8_t>> replacementBytes(std::u32string_view text, uint8_t options, const CodePage& page) {
    std::optional<SearchPattern> pattern =
        searchPattern(text, uint8_t((options & ~FindOptions::AllOccurrences) | FindOptions::CaseSensitive), page);
    if (!pattern) return std::nullopt;
    return std::move(pattern->bytes);
}

bool searchOnce(const Document& document, ViewState& view, const SearchPattern& pattern, SearchDirection direction) {
    const long count = long(document.lineCount());
    if (count == 0) return false;
    const long p = long(pattern.bytes.size());
    const LineMatcher matcher(pattern);
    long n = std::clamp(view.cursorLine, 1L, count);
    if (direction == SearchDirection::Forwards) {
        long first = std::max(view.cursorColumn, 0L) + 1;
        bool found = false;
        document.lines.forEachFrom(uint32_t(n), [&](const Line& line) {
            const long length = long(line.length);
            if (first <= length || (first == 1 && p == 0)) {
                if (const long column = matcher.firstMatch(line.text, first, length - p + 1); column != 0) {
                    selectMatch(view, n, column, pattern.bytes.size());
                    found = true;
                    return false;
                }
            }
            ++n;
            first = 1;
            return true;
        });
        return found;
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
        const long column = matcher.lastMatch(line.text, start);
        if (column != 0) {
            selectMatch(view, n, column, pattern.bytes.size());
            return true;
        }
    }
    return false;
}

bool insertAtCursor(Document& document, ViewState& view, const std::vector<uint8_t>& bytes) {
    if (document.lineCount() == 0) return false;
    EditStep step(document, &view);
    const uint32_t n = uint32_t(std::clamp(view.cursorLine, 1L, long(document.lineCount())));
    const Line line = document.lines.line(n);
    const uint32_t length = line.length;
    if (!fits(length, 0, bytes.size())) return false;
    if (bytes.empty()) return true;
    const uint32_t at = uint32_t(std::clamp(view.cursorColumn - 1, 0L, long(length)));
    std::vector<uint8_t> text(line.text, line.text + at);
    text.insert(text.end(), bytes.begin(), bytes.end());
    text.insert(text.end(), line.text + at, line.text + length);
    if (!setLineText(document, n, text.data(), uint32_t(text.size()), GrowMargin::Paste)) return false;
    view.cursorColumn = long(at + bytes.size()) + 1;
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
    EditStep step(document, &view);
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

namespace {

// Replaces every occurrence from the start of the document. With `undoable` it stops
// (false) before a replacement the history could not hold any more.
bool replaceEach(Document& document, ViewState& view, const SearchPattern& pattern,
                 const std::vector<uint8_t>& replacement, bool undoable, ReplaceAllResult& result) {
    const ViewState saved = view;
    view.cursorLine = 1;
    view.cursorColumn = 0;
    const size_t p = pattern.bytes.size();
    const uint64_t recordSize = EditHistory::textChangeSize(p);
    while (searchOnce(document, view, pattern, SearchDirection::Forwards)) {
        if (undoable && !document.history.canRecord(recordSize)) return false;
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
    return true;
}

}  // namespace

ReplaceAllResult replaceAll(Document& document, ViewState& view, const SearchPattern& pattern,
                            const std::vector<uint8_t>& replacement, const UndoConsent& consent) {
    EditStep step(document, &view);
    const ViewState before = view;
    ReplaceAllResult result;
    if (replaceEach(document, view, pattern, replacement, true, result)) return result;
    // The history cannot hold every replacement: the document goes back as it was, and
    // the user decides whether to replace without undo.
    if (!document.history.rollBack(document)) return result;
    view = before;
    if (!consent || !consent()) return ReplaceAllResult{0, 0, true};
    document.history.forgo();
    result = ReplaceAllResult{};
    replaceEach(document, view, pattern, replacement, false, result);
    return result;
}

}  // namespace qv
