// The message box request rules: icon and buttons from the request, title and answer word.
#include "pm/message_box_style.h"

#include <cctype>

namespace qv {

namespace {

// std::toupper runs on each byte in turn. The cast to unsigned char keeps bytes above 127 from
// reaching it as negative values.
std::string upperCased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

uint32_t messageBoxStyle(std::string_view text, std::string_view buttonKeyword) {
    const std::string upperText = upperCased(text);
    uint32_t icon = 0;
    // The searches run in this order and each hit overwrites the icon. So "ERROR? WARNING" ends
    // with the exclamation icon, and "error?" ends with the hand.
    if (upperText.find('?') != std::string::npos) icon = MB_ICONQUESTION;
    if (upperText.find("ERROR") != std::string::npos) icon = MB_ICONHAND;
    if (upperText.find("WARNING") != std::string::npos) icon = MB_ICONEXCLAMATION;

    const std::string keyword = upperCased(buttonKeyword);
    uint32_t buttons = MB_OK;
    // No two keywords are alike, so at most one entry matches. An empty or unknown keyword keeps
    // MB_OK.
    for (const ButtonKeyword& entry : BUTTON_KEYWORDS) {
        if (keyword == entry.keyword) buttons = entry.buttons;
    }
    return buttons | icon | MB_MOVEABLE | MB_SYSTEMMODAL;
}

std::string messageBoxTitle(uint32_t style) {
    switch (style & MB_ICON_MASK) {
        case MB_ICONHAND: return "Error!";
        case MB_ICONEXCLAMATION: return "Warning!";
        case MB_ICONQUESTION: return "Question?";
        default: return "Notification:";
    }
}

std::string messageBoxAnswerWord(int answer) {
    static const char* const WORDS[] = {"ERROR", "OK",  "CANCEL", "ABORT", "RETRY",
                                        "IGNORE", "YES", "NO",     "HELP",  "ENTER"};
    // The answer value itself indexes WORDS, with WORDS[0] being "ERROR". The range check keeps
    // answers 1 to 9 inside the table, so 7 gives "NO".
    if (answer < MBID_OK || answer > MBID_ENTER) return "ERROR";
    return WORDS[answer];
}

}  // namespace qv
