// Fuzz target: the texts of dialog events, from the words qvconn makes of them to the
// REXX statement WinEvent returns.
//
// Input: an event text as it arrives (up to its first NUL), which is also read as
// 32-bit numbers: a list's selected indexes, a check state and a menu item id.
// WinEvent's literal for the text must read back in REXX as exactly the text, as one
// literal on one line (REXX ends a clause at a line end, so a literal may not span
// one); an edit box's lines joined again with CR LF must give back its text.
// qvconn's texts stay short, and go through the same literal.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conn/event_text.h"
#include "fuzz_target.h"
#include "rexx/event_statement.h"
#include "shared/byte_order.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// What REXX reads from `literal` when it is the whole rest of a clause: a quoted string
// with doubled quotes inside, or a hexadecimal string ('..'x); false when it is not one
// literal on one line.
bool readRexxLiteral(const std::string& literal, std::string& value) {
    if (literal.find_first_of("\r\n") != std::string::npos || literal.size() < 2) return false;
    const char quote = literal[0];
    if (quote != '\'' && quote != '"') return false;
    const bool hex = literal.size() >= 3 && literal.back() == 'x' && literal[literal.size() - 2] == quote;
    const size_t end = literal.size() - (hex ? 2 : 1);
    if (literal[end] != quote) return false;
    std::string inner;
    for (size_t at = 1; at < end; ++at) {
        if (literal[at] == quote) {
            if (at + 1 >= end || literal[at + 1] != quote) return false;  // a lone quote ends the literal early
            ++at;
        }
        inner += literal[at];
    }
    if (!hex) {
        value = inner;
        return true;
    }
    if (inner.size() % 2 != 0) return false;
    value.clear();
    for (size_t at = 0; at < inner.size(); at += 2) {
        const int high = hexDigit(inner[at]);
        const int low = hexDigit(inner[at + 1]);
        if (high < 0 || low < 0) return false;
        value += char(high * 16 + low);
    }
    return true;
}

void expectLiteral(std::string_view text) {
    std::string value;
    if (!readRexxLiteral(qv::rexx::eventLiteral(text), value)) qvfuzz::fail("the event text is not one REXX literal on one line");
    if (value != text) qvfuzz::fail("the REXX literal reads back as another text");
}

void expectEditBoxLines(std::string_view text) {
    std::string joined;
    const std::vector<std::string> lines = qv::rexx::editBoxLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("\r\n") != std::string::npos) qvfuzz::fail("an edit box line holds a line end");
        if (i > 0) joined += "\r\n";
        joined += lines[i];
    }
    const bool endsWithLineEnd = text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
    if (joined != text.substr(0, text.size() - (endsWithLineEnd ? 2 : 0))) qvfuzz::fail("edit box lines lose text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const std::string_view text = received.substr(0, received.find('\0'));
    expectLiteral(text);
    expectEditBoxLines(text);

    std::vector<int> numbers(size / 4);
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = int(qv::getU32Le(data + 4 * i));
    const int first = numbers.empty() ? 0 : numbers.front();
    const std::string texts[] = {qv::selectionText(size % 2 == 1, numbers), qv::checkStateText(first),
                                 qv::menuSelectText(first)};
    if (texts[0].size() > qv::SELECTION_TEXT_LIMIT + 12) qvfuzz::fail("a selection text grew beyond its limit");
    for (const std::string& made : texts) expectLiteral(made);
    return 0;
}
