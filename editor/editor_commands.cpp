/*
 * Turns one typed command line into an EditorCommand and runs it on a document and its view,
 * returning the status text to show. parseEditorCommand matches the first word, in capitals,
 * against COMMAND_KEYWORDS by full or short name, splits the rest into words (quoted and hex texts
 * stay whole) and checks each kind's operands. runDocumentCommand takes the parsed command: Find
 * and Change build search patterns and replacement bytes for the given code page, Change ALL goes
 * through replaceAll with the caller's consent callback, and the line commands move the page and
 * the cursor through showLine.
 */
#include "editor/editor_commands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <optional>
#include <vector>

#include "editor/find_replace.h"

namespace qv {
namespace {

// The word in capitals, to compare with the keywords (a character beyond ASCII matches
// none of them).
std::string upper(std::u32string_view text) {
    std::string result;
    for (const char32_t c : text) result += c < 0x80 ? char(std::toupper(int(c))) : '\0';
    return result;
}

// Splits the operands into words; a quoted text ('..', "..", X'..') is one word.
// Empty when a quote is not closed or a quoted text is empty.
std::optional<std::vector<std::u32string_view>> words(std::u32string_view rest) {
    std::vector<std::u32string_view> result;
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] == U' ') {
            ++i;
            continue;
        }
        size_t open = i;
        const bool hex = rest[i] == U'X' || rest[i] == U'x';
        // X directly followed by a quote moves the opening to that quote, so X'41' is one word
        // from the X through its closing quote; a lone X or a word like Xy stays an ordinary word.
        if (hex && i + 1 < rest.size() && (rest[i + 1] == U'\'' || rest[i + 1] == U'"')) ++open;
        if (rest[open] == U'\'' || rest[open] == U'"') {
            // The closing quote must be the same character as the opening one, so "it's" keeps its
            // apostrophe; spaces inside stay in the word, and text right after the closing quote
            // starts a new word.
            const size_t close = rest.find(rest[open], open + 1);
            if (close == std::u32string_view::npos || close == open + 1) return std::nullopt;
            result.push_back(rest.substr(i, close + 1 - i));
            i = close + 1;
            continue;
        }
        // An unquoted word ends at the next space or at the end of the line; quotes inside it are
        // ordinary characters.
        const size_t end = std::min(rest.find(U' ', i), rest.size());
        result.push_back(rest.substr(i, end - i));
        i = end;
    }
    return result;
}

CommandText textOf(std::u32string_view word) {
    // Strips the X and both quotes: X'41' gives 41 marked hex, 'a b' gives a b. The last character
    // is always the closing quote, because words yields only closed quoted texts.
    if (word.size() >= 3 && (word[0] == U'X' || word[0] == U'x') && (word[1] == U'\'' || word[1] == U'"'))
        return {std::u32string(word.substr(2, word.size() - 3)), true};
    if (word.size() >= 2 && (word[0] == U'\'' || word[0] == U'"'))
        return {std::u32string(word.substr(1, word.size() - 2))};
    return {std::u32string(word)};
}

bool validText(const CommandText& text) {
    // A hex text must also pass isHexText, besides being non-empty and no longer than
    // FIND_TEXT_LIMIT.
    return !text.text.empty() && text.text.size() <= FIND_TEXT_LIMIT && (!text.hex || isHexText(text.text));
}

std::optional<long> number(std::u32string_view word) {
    std::string digits;
    for (const char32_t c : word) {
        if (c >= 0x80) return std::nullopt;
        digits += char(c);
    }
    long value = 0;
    // from_chars must consume the whole word, so 12a, +3 and values past LONG_MAX all fail; a
    // minus sign parses, but a negative value is then refused.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
    return value;
}

uint8_t optionsOf(const CommandText& text) { return text.hex ? FindOptions::HexString : 0; }

// Puts line n at the top of the page and the cursor on it, column 1.
void showLine(Document& document, ViewState& view, long n, uint32_t page) {
    const long line = std::clamp(n, 1L, long(std::max<uint32_t>(document.lineCount(), 1)));
    scrollTop(document, line - long(document.topLine), page);
    view.cursorLine = line;
    view.cursorColumn = 1;
    clearSelection(view);
}

std::string rowStatus(const char* text, long row) { return text + std::to_string(row); }

// The line `count` lines below `line` (above it unless `down`), held at the ends of long
// rather than overflowing: the count is any number the user typed.
long linesAway(long line, long count, bool down) {
    long moved = 0;
    const bool overflowed = down ? __builtin_add_overflow(line, count, &moved) : __builtin_sub_overflow(line, count, &moved);
    if (!overflowed) return moved;
    return down == (count > 0) ? LONG_MAX : LONG_MIN;
}

}  // namespace

EditorCommand parseEditorCommand(std::u32string_view line) {
    // Every rejection returns this command before its kind is set at the end, so a target or count
    // filled in along the way never comes with a kind.
    EditorCommand command;
    const size_t start = line.find_first_not_of(U' ');
    if (start == std::u32string_view::npos) return command;
    line = line.substr(start);
    const size_t nameEnd = std::min(line.find(U' '), line.size());
    const std::string name = upper(line.substr(0, nameEnd));
    // Bad quoting in the operands rejects the line even when the keyword is known.
    const auto keyword = std::find_if(std::begin(COMMAND_KEYWORDS), std::end(COMMAND_KEYWORDS), [&](const CommandKeyword& k) {
        return name == k.name || (k.shortName != nullptr && name == k.shortName);
    });
    const std::optional<std::vector<std::u32string_view>> operands = words(line.substr(nameEnd));
    if (keyword == std::end(COMMAND_KEYWORDS) || !operands) return command;
    const std::vector<std::u32string_view>& w = *operands;
    switch (keyword->kind) {
    case CommandKind::Find:
        if (w.size() != 1) return command;
        command.target = textOf(w[0]);
        if (!validText(command.target)) return command;
        break;
    case CommandKind::Change:
        // The optional third operand must be ALL in either case, as in C 'a' 'b' all.
        if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && upper(w[2]) != "ALL")) return command;
        command.target = textOf(w[0]);
        command.replacement = textOf(w[1]);
        command.all = w.size() == 3;
        if (!validText(command.target) || !validText(command.replacement)) return command;
        break;
    case CommandKind::Locate:
    case CommandKind::Up:
    case CommandKind::Down: {
        if (w.size() > 1 || (keyword->kind == CommandKind::Locate && w.empty())) return command;
        // Up and Down without an operand move one line; Locate always needs its line number.
        const std::optional<long> n = w.empty() ? std::optional<long>(1) : number(w[0]);
        if (!n) return command;
        command.count = *n;
        break;
    }
    default:
        if (!w.empty()) return command;
        break;
    }
    command.kind = keyword->kind;
    return command;
}

std::string runDocumentCommand(const EditorCommand& command, Document& document, ViewState& view,
                               const CodePage& codePage, uint32_t page, const UndoConsent& consent) {
    switch (command.kind) {
    case CommandKind::Find: {
        const std::optional<SearchPattern> pattern =
            searchPattern(command.target.text, optionsOf(command.target), codePage);
        if (!pattern || !searchOnce(document, view, *pattern, SearchDirection::Forwards)) return "Not found below...";
        return rowStatus("Found on row: ", view.cursorLine);
    }
    case CommandKind::Change: {
        // A text with a character the code page lacks is in no line, and cannot be put in one.
        const std::optional<SearchPattern> pattern =
            searchPattern(command.target.text, optionsOf(command.target), codePage);
        const std::optional<std::vector<uint8_t>> bytes =
            replacementBytes(command.replacement.text, optionsOf(command.replacement), codePage);
        if (!bytes) return "Not replaced! ";
        if (command.all) {
            const ReplaceAllResult result =
                pattern ? replaceAll(document, view, *pattern, *bytes, consent) : ReplaceAllResult{};
            if (result.declined) return "Not replaced! ";
            // Refused matches still count as found, so only a text with neither replaced nor
            // refused matches reports not found.
            if (result.replaced + result.refused == 0) return "Not found at all!";
            return "Replaced " + std::to_string(result.replaced) + " times!";
        }
        // Without ALL, searchOnce finds and selects the next match below the cursor, and
        // replaceSelection then replaces that selection.
        if (!pattern || !searchOnce(document, view, *pattern, SearchDirection::Forwards)) return "Not found below...";
        if (replaceSelection(document, view, *bytes) != ReplaceResult::Replaced) return "Not replaced! ";
        return rowStatus("Replaced on row: ", view.cursorLine);
    }
    // The line commands report nothing: they only move the page and put the cursor on column 1.
    case CommandKind::Locate: showLine(document, view, command.count, page); break;
    case CommandKind::Top: showLine(document, view, 1, page); break;
    case CommandKind::Bottom: showLine(document, view, long(document.lineCount()), page); break;
    case CommandKind::Up: showLine(document, view, linesAway(view.cursorLine, command.count, false), page); break;
    case CommandKind::Down: showLine(document, view, linesAway(view.cursorLine, command.count, true), page); break;
    default: return std::string();
    }
    return std::string();
}

}  // namespace qv
