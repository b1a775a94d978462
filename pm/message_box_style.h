// Message box requests without Qt: the button sets, icons and their style bits, the
// rule that turns a request's text and button keyword into a style, the title an icon
// gives, and the word each answer is reported as. The connection program builds the
// style with messageBoxStyle(); pm/message_box.h shows a box of that style.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Button sets (the low four bits of the style).
inline constexpr uint32_t MB_OK = 0;
inline constexpr uint32_t MB_OKCANCEL = 1;
inline constexpr uint32_t MB_RETRYCANCEL = 2;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 3;
inline constexpr uint32_t MB_YESNO = 4;
inline constexpr uint32_t MB_YESNOCANCEL = 5;
inline constexpr uint32_t MB_CANCEL = 6;
inline constexpr uint32_t MB_ENTER = 7;
inline constexpr uint32_t MB_ENTERCANCEL = 8;
inline constexpr uint32_t MB_BUTTON_MASK = 0x000F;

// The keywords a request names its button set by.
struct ButtonKeyword {
    const char* keyword;
    uint32_t buttons;
};
inline constexpr ButtonKeyword BUTTON_KEYWORDS[] = {
    {"OK", MB_OK},       {"OKCANCEL", MB_OKCANCEL}, {"RETRYCANCEL", MB_RETRYCANCEL},
    {"ABORTRETRYIGNORE", MB_ABORTRETRYIGNORE},      {"YESNO", MB_YESNO},
    {"YESNOCANCEL", MB_YESNOCANCEL},                {"CANCEL", MB_CANCEL},
    {"ENTER", MB_ENTER}, {"ENTERCANCEL", MB_ENTERCANCEL},
};

// Icons, and the bits every request carries.
inline constexpr uint32_t MB_ICONQUESTION = 0x0010;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x0020;  // the warning icon
inline constexpr uint32_t MB_ICONHAND = 0x0040;         // the error icon
inline constexpr uint32_t MB_ICON_MASK = 0x00F0;
inline constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr uint32_t MB_MOVEABLE = 0x4000;

// Answers of a box: the button pressed; 0 when the box could not be shown.
inline constexpr int MBID_ERROR = 0;
inline constexpr int MBID_OK = 1;
inline constexpr int MBID_CANCEL = 2;
inline constexpr int MBID_ABORT = 3;
inline constexpr int MBID_RETRY = 4;
inline constexpr int MBID_IGNORE = 5;
inline constexpr int MBID_YES = 6;
inline constexpr int MBID_NO = 7;
inline constexpr int MBID_HELP = 8;
inline constexpr int MBID_ENTER = 9;

// The style for a request: the icon from the upper-cased text ("?" question, "ERROR"
// error, "WARNING" warning, searched in that order, a later match replacing an earlier
// one), the buttons from the upper-cased keyword ("OK" ... "ENTERCANCEL"; anything else,
// or none, gives OK), plus the moveable and system-modal bits.
uint32_t messageBoxStyle(std::string_view text, std::string_view buttonKeyword);

// The title a style's icon gives: "Error!", "Warning!", "Question?" or "Notification:".
std::string messageBoxTitle(uint32_t style);

// The word an answer is reported as: "OK", "CANCEL", ... "ENTER", and "ERROR" for any
// other value (the box failed).
std::string messageBoxAnswerWord(int answer);

}  // namespace qv
