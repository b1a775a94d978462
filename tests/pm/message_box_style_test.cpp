// Tests of the message box request rules: icon from the upper-cased text with the later
// match winning, the button keyword upper-cased, unknown keywords giving OK, the titles
// and the answer words.
#include <gtest/gtest.h>

#include "pm/message_box_style.h"

namespace qv {
namespace {

// The text picks the icon and the icon picks the title: hand gives "Error!", exclamation gives
// "Warning!", question gives "Question?" and no icon gives "Notification:". Keywords match
// regardless of case ("retrycancel", "YesNoCancel"). "MAYBE", " OK" with its leading space and the
// empty keyword all fall back to MB_OK.
TEST(MessageBoxStyle, IconAndButtonsFromRequest) {
    struct Case {
        const char* text;
        const char* keyword;
        uint32_t buttons;
        uint32_t icon;
        const char* title;
    };
    const Case cases[] = {
        {"Retry? ERROR in file", "retrycancel", MB_RETRYCANCEL, MB_ICONHAND, "Error!"},
        {"a warning here", "OK", MB_OK, MB_ICONEXCLAMATION, "Warning!"},
        {"Warning? error", "YESNO", MB_YESNO, MB_ICONEXCLAMATION, "Warning!"},
        {"Continue?", "YesNoCancel", MB_YESNOCANCEL, MB_ICONQUESTION, "Question?"},
        {"Done.", "OKCANCEL", MB_OKCANCEL, 0, "Notification:"},
        {"Done.", "ABORTRETRYIGNORE", MB_ABORTRETRYIGNORE, 0, "Notification:"},
        {"Done.", "CANCEL", MB_CANCEL, 0, "Notification:"},
        {"Done.", "ENTER", MB_ENTER, 0, "Notification:"},
        {"Done.", "ENTERCANCEL", MB_ENTERCANCEL, 0, "Notification:"},
        {"Done.", "MAYBE", MB_OK, 0, "Notification:"},
        {"Done.", " OK", MB_OK, 0, "Notification:"},
        {"Done.", "", MB_OK, 0, "Notification:"},
    };
    for (const Case& c : cases) {
        const uint32_t style = messageBoxStyle(c.text, c.keyword);
        EXPECT_EQ(style & MB_BUTTON_MASK, c.buttons) << c.text << " / " << c.keyword;
        EXPECT_EQ(style & MB_ICON_MASK, c.icon) << c.text;
        // Every style carries MB_MOVEABLE and MB_SYSTEMMODAL, whatever was asked for.
        EXPECT_EQ(style & (MB_MOVEABLE | MB_SYSTEMMODAL), MB_MOVEABLE | MB_SYSTEMMODAL);
        EXPECT_EQ(messageBoxTitle(style), c.title) << c.text;
    }
}

TEST(MessageBoxStyle, AnswerWords) {
    const char* const words[] = {"ERROR", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO", "HELP", "ENTER"};
    // Answers 0 to 9 map to the words in order, with 0 itself giving "ERROR".
    for (int answer = 0; answer <= 9; ++answer) EXPECT_EQ(messageBoxAnswerWord(answer), words[answer]);
    // Values outside 0..9, whether above or below, also give "ERROR".
    EXPECT_EQ(messageBoxAnswerWord(10), "ERROR");
    EXPECT_EQ(messageBoxAnswerWord(-1), "ERROR");
}

}  // namespace
}  // namespace qv
