// The texts WinEvent builds from an event's text, without the interpreter: the REXX
// literal that carries the text in the statement it returns, and the lines of an edit
// box's text for its DATA. stem.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qv::rexx {

// The text as one REXX string literal that reads back as exactly the text: in
// apostrophes, or in double quotes when it holds an apostrophe; a quote of the chosen
// kind inside is doubled. A text that holds a CR or an LF goes as a hexadecimal string
// ('..'x): REXX ends a clause at a line end, so no quoted literal can span one, and the
// interpreted statement would fail with an unmatched quote.
std::string eventLiteral(std::string_view text);

// The lines of an edit box's text: split at each CR LF; a last part without a line end
// counts, an empty one after the last CR LF does not.
std::vector<std::string> editBoxLines(std::string_view text);

}  // namespace qv::rexx
