// Names, title and argument words for an editor session; see editor_command_line.h.
#include "conn/editor_command_line.h"

#include <cstdio>
#include <cstdlib>

#include "shared/connection_block.h"

namespace qv {
namespace {

constexpr char QUOTE_MARK = '\'';
constexpr char QUOTE_STAND_IN = '`';

// Record lengths 0 and 0xFFFF both mean variable records; any other value is taken as a fixed
// length.
bool isVariableLength(uint16_t recordLength) { return recordLength == 0 || recordLength == 0xFFFF; }

// Only spaces are stripped, not tabs; an empty or all-blank text returns early, so
// find_last_not_of is reached only when a non-blank exists. Example: "  Edit a  " gives "Edit a".
std::string withoutOuterBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Shortens `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cutAt(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    // Backs up from the byte at `limit` while it is a UTF-8 continuation byte (10xxxxxx), so the
    // cut lands before a lead byte. Example: 4 bytes whose last two form one 2-byte sequence,
    // limit 3: index 3 is a continuation byte, end drops to 2, and the first 2 bytes are returned.
    size_t end = limit;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Runs of spaces separate words; leading, trailing and repeated blanks give no empty words.
// Example: " a  b " gives {"a", "b"}.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return words;
}

}  // namespace

// Example: pid 42 and cookie 12345 give "\PIPE\P0000042\WINEDIT\F0012.345". A cookie of 10,000,000
// or more prints more than 8 characters, still without a blank.
std::string editorPipeName(pid_t pid, uint32_t cookie) {
    char name[64];
    std::snprintf(name, sizeof name, "\\PIPE\\P%07d\\WINEDIT\\F%08.3f", int(pid), double(cookie) / 1000.0);
    return name;
}

// When the block name has no blank (TCP/IP), find returns npos and substr takes the whole name.
std::string connectionOrigin(uint16_t kind, const std::string& blockName) {
    switch (kind) {
    case KIND_NPIPE:
        return " [LOCAL]";
    case KIND_TCPIP:
        return " [" + blockName.substr(0, blockName.find(' ')) + "]";
    case KIND_APPC: {
        const size_t dot = blockName.find('.');
        return " [" + (dot == std::string::npos ? blockName : blockName.substr(dot + 1)) + "]";
    }
    default:
        return {};
    }
}

// rfind from position 0 tests only the prefix, and the test is case-sensitive, so "edit" starts a
// browse.
bool isEditTitle(const std::string& title) { return title.rfind("Edit", 0) == 0; }

std::string editorTitle(const std::string& clientTitle, const std::string& origin) {
    const std::string own = withoutOuterBlanks(clientTitle);
    if (own.empty()) return {};
    // An origin of EDITOR_TITLE_LIMIT bytes or more leaves room 0; cutAt then returns an empty
    // text and the title is the origin alone. Example: " [LOCAL]" (8 bytes) leaves 247 bytes. The
    // cut text is trimmed again because the cut can leave a trailing blank.
    const size_t room = origin.size() < EDITOR_TITLE_LIMIT ? EDITOR_TITLE_LIMIT - origin.size() : 0;
    std::string title = withoutOuterBlanks(cutAt(own, room)) + origin;
    // The origin is scanned too, since it is appended before this loop. Example: "Bob's 'x'"
    // becomes "Bob's 'x`": the quotes in "Bob's" and before x are followed by a letter and stay.
    for (size_t at = 0; at < title.size(); ++at) {
        const bool endsWord = at + 1 == title.size() || title[at + 1] == ' ';
        if (title[at] == QUOTE_MARK && endsWord) title[at] = QUOTE_STAND_IN;
    }
    return title;
}

// Example: length 80 with EBCDIC gives "/L:F80! /EBCDIC"; a variable-length ASCII browse gives
// "/L:V4 /NOSAVE".
std::string editorOptions(uint16_t recordLength, bool ebcdic, bool edit) {
    std::string options;
    if (isVariableLength(recordLength)) {
        options = "/L:V4";
        if (ebcdic) options += " /EBCDIC";
    } else {
        options = "/L:F" + std::to_string(recordLength);
        if (ebcdic) options += "! /EBCDIC";
    }
    if (!edit) options += " /NOSAVE";
    return options;
}

// The split also breaks the quoted title at its blanks. Example: title "Edit x" gives the words
// "'Edit", "x'", then the option words, then the pipe name. The quote marks stay on the first and
// last title word.
std::vector<std::string> editorArguments(const std::string& title, const std::string& options,
                                         const std::string& pipeName) {
    const std::string commandLine = title.empty() ? options + " " + pipeName
                                                  : QUOTE_MARK + title + QUOTE_MARK + " " + options + " " + pipeName;
    return splitAtBlanks(commandLine);
}

std::string editorProgram() {
    const char* chosen = std::getenv("QUORVANE_EDITOR_PROGRAM");
    // An empty variable counts as unset.
    return chosen != nullptr && *chosen != '\0' ? chosen : "qvedit";
}

}  // namespace qv
