// What the editor relay hands the editor program: the editor pipe's name, the window
// title with the connection's origin, the record-format options, and the argument
// words. Plain functions on peer-supplied text; the title can never end early or carry
// options or file names into the editor's arguments.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qv {

// Longest title handed to the editor, origin included (the title buffer holds 256 bytes
// with its terminator).
inline constexpr size_t EDITOR_TITLE_LIMIT = 255;

// "\PIPE\P%07d\WINEDIT\F%08.3f": the process id, and the cookie as an unsigned number
// divided by 1000, zero-padded to 8 characters so that the name never holds a blank.
std::string editorPipeName(pid_t pid, uint32_t cookie);

// The origin appended to a title: " [LOCAL]" on a named pipe, " [host]" on TCP/IP (the
// block's name up to its first blank), " [name]" on APPC (the name after its first ".",
// the whole name when it has none); empty for an unknown kind.
std::string connectionOrigin(uint16_t kind, const std::string& blockName);

// True when the client's title begins with "Edit": an edit session, else a browse.
bool isEditTitle(const std::string& title);

// The title for the editor: the client's title without leading and trailing blanks, cut
// so that it and the origin fit EDITOR_TITLE_LIMIT bytes (never inside a UTF-8
// sequence), then the origin. A "'" that ends a word would end the editor's title there,
// so each one becomes "`". Empty when the client sent no title (or only blanks).
std::string editorTitle(const std::string& clientTitle, const std::string& origin);

// The options: "/L:F%d" (+ "! /EBCDIC") for fixed records, "/L:V4" (+ " /EBCDIC") for
// variable ones, + " /NOSAVE" for a browse session.
std::string editorOptions(uint16_t recordLength, bool ebcdic, bool edit);

// The command line "'%s' %s %s" (title, options, pipe name), or "%s %s" without a
// title, split at blanks into the editor's argument words.
std::vector<std::string> editorArguments(const std::string& title, const std::string& options,
                                         const std::string& pipeName);

// The editor program: $QUORVANE_EDITOR_PROGRAM when set, else "qvedit" beside qvconn.
std::string editorProgram();

}  // namespace qv
