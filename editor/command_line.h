// The editor's command line: an optional quoted title spread over several words, a file
// or pipe name, and options ("/NONEW", "/NOOPEN", "/NOSAVE", "/NOSAVEAS", "/EBCDIC",
// "/CP:n", "/L:VCRLF", "/L:VLF", "/L:Vn", "/L:Fn" and "/L:Fn!"). Options are upper-cased
// and compared whole; a word that begins with "/" and is none of them is a file name (a
// Linux path). Record lengths outside the format's limits, and a code page that is not
// one of the EBCDIC code pages or does not load, are refused with a message.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "editor/code_page.h"
#include "editor/document.h"

namespace qv {

struct CommandLine {
    std::optional<std::string> title;     // an empty quoted title counts as none
    std::optional<std::string> fileName;  // file path or "\PIPE\..." name
    uint8_t flags = 0;                    // DocFlags: NoNew, NoOpen, NoSave, NoSaveAs, Ebcdic
    std::optional<uint16_t> ebcdicPage;   // "/CP:n": a converted EBCDIC page that loads (and Ebcdic)
    RecordFormat format;
    bool pipeMode = false;
    std::string error;  // not empty: the command line is refused and the program does not start
    bool ok() const { return error.empty(); }
};

// Parses the program's arguments (without the program name).
CommandLine parseCommandLine(const std::vector<std::string>& words);

// True for a name longer than 5 characters that begins with "\PIPE\".
bool isPipeName(const std::string& name);

// Puts the command line's results into a new document (format, flags, title, file
// name; minCapacity 80, longestLength 0).
void applyCommandLine(const CommandLine& commandLine, Document& document);

}  // namespace qv
