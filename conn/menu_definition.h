// Menu definitions: turns a client's menu text such as "(File,Edit(Cut,Paste))" into
// the menu template bytes a dialog's MENU item carries, and writes the "menu.dmp" file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pm/menu_template.h"

namespace qv {

// The template is built in a buffer of this size; a larger menu is refused.
// Nesting is limited to MENU_MAX_LEVELS levels (the outermost menu is level 1).
inline constexpr size_t MENU_BUFFER_SIZE = 2048;

struct MenuParse {
    // The finished template (its first 32-bit word is its size); empty when refused.
    std::vector<uint8_t> menuTemplate;
    // The whole work buffer as the scan left it, zero where nothing was written.
    std::vector<uint8_t> workBuffer;
    // Nesting depth when the scan ended (0 for a balanced definition).
    int depth = 0;

    bool ok() const { return !menuTemplate.empty(); }
};

// Parses a menu definition. Item ids are numbered from 1 in text order. Refused (no
// template): a text not starting with "(", an unbalanced one, text after the final ")",
// a "(" right after a submenu's ")", a NUL byte anywhere, more than MENU_MAX_LEVELS
// levels, or a template that would not fit MENU_BUFFER_SIZE.
MenuParse parseMenuDefinition(std::string_view definition);

// The diagnostic text: "Data[<definition>]", ten lines of twenty "%02x " bytes from the
// start of the work buffer, and "Level[<depth>]", each line ended by a line feed.
std::string formatMenuDump(std::string_view definition, const MenuParse& parse);

// The diagnostic file "menu.dmp" lives in the private runtime directory, never in the
// directory the program was started in. Empty when that directory is unusable.
inline constexpr char MENU_DUMP_NAME[] = "menu.dmp";
std::string menuDumpPath();

// Parses and writes the diagnostic text to menuDumpPath(), mode 0600, without following
// a symbolic link there (a file that cannot be written is skipped silently: it is only
// a diagnostic).
MenuParse parseMenuDefinitionWithDump(std::string_view definition);

}  // namespace qv
