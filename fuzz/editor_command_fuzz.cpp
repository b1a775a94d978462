// Fuzz target: the editor's command line (what the user types after Esc) and the
// document commands it runs, and the program's own arguments.
//
// Input: a typed line (each byte a Latin-1 character). It is parsed and run on a small
// document under ASCII, the standard EBCDIC table and a national EBCDIC code page; the
// cursor and the top line must stay on lines of the document. The same bytes cut at
// blanks are also the words of qvedit's arguments (which carry a file name chosen by the
// connection's client): a command line it accepts has a format inside its limits.
#include <string>
#include <string_view>
#include <vector>

#include "editor/command_line.h"
#include "editor/editor_commands.h"
#include "fuzz_target.h"

namespace {

const std::vector<std::string> LINES = {"alpha beta gamma", "ALPHA Beta", "", "x'C1' \"quoted\" 'it''s'",
                                        std::string(300, 'a'), "\xC1\xC2\xC3 ebcdic", "last line"};
constexpr uint32_t PAGE = 5;

void runOnDocument(const qv::EditorCommand& command, const qv::CodePage& codePage) {
    qv::Document document(4096);
    qv::ViewState view;
    qv::RecordAppender appender(document, view);
    for (const std::string& text : LINES) {
        if (!appender.append(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()))) qvfuzz::fail("no room");
    }
    if (!appender.finish()) qvfuzz::fail("no room");
    view.cursorLine = 2;
    view.cursorColumn = 3;
    qv::runDocumentCommand(command, document, view, codePage, PAGE, {});
    const long count = long(document.lineCount());
    if (count < 1) qvfuzz::fail("a command left the document without lines");
    if (view.cursorLine < 1 || view.cursorLine > count) qvfuzz::fail("the cursor left the document");
    if (document.topLine < 1 || document.topLine > uint32_t(count)) qvfuzz::fail("the top line left the document");
}

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const qv::EditorCommand command = qv::parseEditorCommand(std::u32string(data, data + size));
    runOnDocument(command, qv::asciiPage());
    runOnDocument(command, *qv::ebcdicPage(qv::STANDARD_EBCDIC_PAGE));
    if (const qv::CodePage* national = qv::ebcdicPage(273)) runOnDocument(command, *national);

    const qv::CommandLine arguments = qv::parseCommandLine(wordsOf(typed));
    if (arguments.ok()) {
        if (!qv::isValidFormat(arguments.format)) qvfuzz::fail("an accepted command line has a format outside its limits");
        qv::Document document(4096);
        qv::applyCommandLine(arguments, document);
    }
    return 0;
}
