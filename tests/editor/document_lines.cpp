// Documents in the editor's tests; see document_lines.h.
#include "document_lines.h"

#include <gtest/gtest.h>

#include "editor/document.h"

namespace qvtest {

// Appends every text through one RecordAppender and finishes it once, after the last line. A
// refused line or a failed finish is only a nonfatal failure, so the later lines are still
// appended and the test goes on.
void fillDocument(qv::Document& document, qv::ViewState& view, const std::vector<std::string>& lines) {
    qv::RecordAppender appender(document, view);
    for (const std::string& text : lines) {
        if (!appender.append(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())))
            ADD_FAILURE() << "the pool refused a line of " << text.size() << " bytes";
    }
    if (!appender.finish()) ADD_FAILURE() << "the document could not be finished";
}

// Copies exactly line.length bytes from line n, so zero bytes inside the line are kept in the
// string.
std::string lineText(const qv::Document& document, long n) {
    const qv::Line& line = qv::lineByNumber(document, n);
    return std::string(reinterpret_cast<const char*>(line.text), line.length);
}

std::vector<std::string> lineTexts(const qv::Document& document) {
    std::vector<std::string> texts;
    // The callback returns true after each line so that forEach goes on through the whole
    // document.
    document.lines.forEach([&](const qv::Line& line) {
        texts.emplace_back(reinterpret_cast<const char*>(line.text), line.length);
        return true;
    });
    return texts;
}

}  // namespace qvtest
