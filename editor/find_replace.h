// Find and replace on the document without any window system: search patterns from a
// Find text (hex pairs, or characters stored through the code page and case-folded by
// its folding on request),
// forward and backward searches that select the match, counting every occurrence, and
// replacing the selection or every occurrence. The Find/Replace dialog and the command
// line run through these.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/code_page.h"
#include "editor/document.h"

namespace qv {

// FindOptions: bits of the options kept between openings of the Find/Replace dialog.
struct FindOptions {
    enum : uint8_t { CaseSensitive = 0x01, HexString = 0x02, AllOccurrences = 0x04 };
};

// Find and Replace texts longer than this are neither remembered nor used.
inline constexpr size_t FIND_TEXT_LIMIT = 255;
// A replacement never makes a line longer than this.
inline constexpr uint32_t REPLACE_LINE_LIMIT = 32760;

enum class SearchDirection : uint8_t { Forwards, Backwards };

// True when the text consists only of 0-9, A-F and a-f (an empty text qualifies).
bool isHexText(std::u32string_view text);
// Each pair of characters one byte ("1"-"9" and "A"-"F", either case, are their
// values, any other character 0); an odd last character is dropped.
std::vector<uint8_t> hexPairs(std::u32string_view text);

// What a search looks for and how lines are compared.
struct SearchPattern {
    std::vector<uint8_t> bytes;
    bool foldLines = false;           // lines are compared through `folded`
    std::array<uint8_t, 256> folded{};  // the code page's case folding
};

// The pattern for a Find text: hex pairs with HexString; else the bytes the code page
// stores the characters as, folded to capitals without CaseSensitive. None when the page
// lacks one of the characters (the text cannot occur).
std::optional<SearchPattern> searchPattern(std::u32string_view text, uint8_t options, const CodePage& page);
// The bytes a Replace text inserts: as the pattern, but never case-folded.
std::optional<std::vector<uint8_t>> replacementBytes(std::u32string_view text, uint8_t options, const CodePage& page);

// Searches from the cursor (forwards: from the column after it; backwards: matches
// that start before it). A match moves the cursor to its first column and selects it;
// without one the cursor and the selection stay. True when found.
bool searchOnce(const Document& document, ViewState& view, const SearchPattern& pattern, SearchDirection direction);

// Inserts the bytes before the cursor column, the cursor moving behind them. False
// (nothing changed) when the line would exceed REPLACE_LINE_LIMIT or the pool is exhausted.
bool insertAtCursor(Document& document, ViewState& view, const std::vector<uint8_t>& bytes);

// Counts every occurrence from the start of the document, overlapping ones included.
// Found: the cursor stands on the first and it is selected; none: the cursor stays.
long countAll(const Document& document, ViewState& view, const SearchPattern& pattern);

enum class ReplaceResult : uint8_t { Replaced, NoSelection, TooLong };
// Replaces the selected bytes (inside the selection's start line) with the replacement,
// as one step of the history; the cursor stands behind it and the selection is cleared.
ReplaceResult replaceSelection(Document& document, ViewState& view, const std::vector<uint8_t>& replacement);

struct ReplaceAllResult {
    long replaced = 0;  // matches replaced
    long refused = 0;   // matches left as they were: the line would grow too long
    bool declined = false;  // nothing replaced: the history could not hold it and `consent` said no
};
// Replaces every occurrence from the start of the document, each search going on
// behind the inserted text, as one step of the history. No match at all: the cursor
// stays. When the history cannot hold every replacement, the document is left as it
// was and `consent` decides (none: nothing is replaced); on yes every occurrence is
// replaced without undo.
ReplaceAllResult replaceAll(Document& document, ViewState& view, const SearchPattern& pattern,
                            const std::vector<uint8_t>& replacement, const UndoConsent& consent);

}  // namespace qv
