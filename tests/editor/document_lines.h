// Documents in the editor's tests: filled from a list of line texts as a load fills
// them, and read back as texts.
#pragma once
#include <string>
#include <vector>

#include "editor/document.h"

namespace qvtest {

// Appends the lines as records, as a load does; a line the pool refuses fails the test.
void fillDocument(qv::Document& document, qv::ViewState& view, const std::vector<std::string>& lines);
std::string lineText(const qv::Document& document, long n);
std::vector<std::string> lineTexts(const qv::Document& document);

}  // namespace qvtest
