// The editor's command line: parses what the user typed (FIND, CHANGE, LOCATE, TOP,
// BOTTOM, UP, DOWN, SAVE, FILE, QUIT, HEX, TEXT, RESET, with their short forms) and runs
// the ones that only move through or change the document. The window runs the rest.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/code_page.h"
#include "editor/document.h"

namespace qv {

enum class CommandKind : uint8_t {
    Find, Change, Locate, Top, Bottom, Up, Down, Save, File, Quit, Hex, Text, Reset,
    Unknown,  // also a known command with missing or surplus operands
};

// The command words: each command's name and its short form (none when null).
struct CommandKeyword {
    const char* name;
    const char* shortName;
    CommandKind kind;
};
inline constexpr CommandKeyword COMMAND_KEYWORDS[] = {
    {"FIND", "F", CommandKind::Find},     {"CHANGE", "C", CommandKind::Change}, {"LOCATE", "L", CommandKind::Locate},
    {"TOP", nullptr, CommandKind::Top},   {"BOTTOM", "BOT", CommandKind::Bottom}, {"UP", nullptr, CommandKind::Up},
    {"DOWN", nullptr, CommandKind::Down}, {"SAVE", nullptr, CommandKind::Save},  {"FILE", nullptr, CommandKind::File},
    {"QUIT", nullptr, CommandKind::Quit}, {"HEX", nullptr, CommandKind::Hex},    {"TEXT", nullptr, CommandKind::Text},
    {"RESET", nullptr, CommandKind::Reset},
};

// A text operand: plain or quoted ('..' or ".."), or X'..' for bytes given in hex.
struct CommandText {
    std::u32string text;
    bool hex = false;
};

struct EditorCommand {
    CommandKind kind = CommandKind::Unknown;
    CommandText target;       // FIND's text, CHANGE's old text
    CommandText replacement;  // CHANGE's new text
    bool all = false;         // CHANGE ... ALL
    long count = 1;           // LOCATE's line, UP's and DOWN's lines
};

EditorCommand parseEditorCommand(std::u32string_view line);

// Runs Find, Change, Locate, Top, Bottom, Up and Down: texts are stored through the
// code page and found without regard to case (X'..' bytes exactly) from the cursor on;
// `page` is the number of lines shown. A CHANGE is one step of the history; `consent`
// decides a CHANGE ... ALL the history cannot hold (replaceAll). Returns the status text
// to show.
std::string runDocumentCommand(const EditorCommand& command, Document& document, ViewState& view,
                               const CodePage& codePage, uint32_t page, const UndoConsent& consent);

}  // namespace qv
