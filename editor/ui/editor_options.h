// The rules of the editor's option commands, without Qt: the sixteen-colour table and
// the colour items' check/enable rules, Goto's choices, the Dimensions dialog's lists,
// and the "Font", "Dimensions" and "Colors" profile records (little-endian fields).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/display_settings.h"

namespace qv {

// ---- Colours ----

inline constexpr int COLOUR_WHITE = -2;
inline constexpr int COLOUR_BLACK = -1;
inline constexpr int COLOUR_DARK_GRAY = 8;
inline constexpr int COLOUR_PALE_GRAY = 15;

// The RGB value of a colour index (-2, -1, 0 to 15); other indices give black.
uint32_t colourRgb(int index);
bool validColourIndex(int index);

// The three colour groups of the Color menu and their first item ids.
enum class ColourGroup { Foreground, Background, Fill };
inline constexpr int FOREGROUND_ITEM_BASE = 153;  // item id = base + index
inline constexpr int BACKGROUND_ITEM_BASE = 171;
inline constexpr int FILL_ITEM_BASE = 189;
inline constexpr int FOREGROUND_DARK_ITEM = 205;
inline constexpr int BACKGROUND_DARK_ITEM = 206;
inline constexpr int FILL_DARK_ITEM = 207;
// The indices that have an item, in menu order: White, Black, Blue, Red, Pink, Green,
// Cyan, Yellow, Brown, Gray.
inline constexpr std::array<int, 10> COLOUR_ITEM_INDICES = {-2, -1, 1, 2, 3, 4, 5, 6, 14, 15};

// What a group's items show for its colour: the index whose item carries the check
// mark, and the "Dark" item's check and enabling.
struct ColourMenuState {
    int checkedIndex = COLOUR_BLACK;
    bool darkChecked = false;
    bool darkEnabled = false;
};
ColourMenuState colourMenuState(int colour);
// The colour after choosing the "Dark" item (choosing a colour item gives its index).
int toggleDark(int colour);

int& colourOf(DisplaySettings& settings, ColourGroup group);

// ---- Goto ----

enum class GotoChoice { None, LineNumber, TopOfFile, BottomOfFile };
inline constexpr size_t GOTO_FIELD_LIMIT = 18;

// The line Goto moves the cursor to; empty when the entered number is below 1 (refused
// with a beep). With no choice the cursor line stays.
std::optional<long> gotoLine(GotoChoice choice, const std::string& field, long cursorLine, long lineCount);
// Goto's OK button: enabled unless Line # is chosen with an empty field.
bool gotoAcceptable(GotoChoice choice, const std::string& field);

// ---- Dimensions ----

inline constexpr int SMALLEST_ROWS = 10;
inline constexpr int SMALLEST_COLUMNS = 40;
inline constexpr int ROWS_STEP = 2;
inline constexpr int COLUMNS_STEP = 5;

// The counts the Dimensions dialog offers: from the smallest up in their steps while
// they do not exceed the largest that fit.
std::vector<int> rowChoices(int largestRows);
std::vector<int> columnChoices(int largestColumns);

// ---- Profile records ----

inline constexpr const char* FONT_KEY = "Font";
inline constexpr const char* DIMENSIONS_KEY = "Dimensions";
inline constexpr const char* COLORS_KEY = "Colors";
inline constexpr size_t FONT_RECORD_SIZE = 56;
inline constexpr size_t DIMENSIONS_RECORD_SIZE = 8;
inline constexpr size_t COLORS_RECORD_SIZE = 12;
inline constexpr size_t FONT_FACE_SIZE = 32;
// Font sizes a record may hold, in pixels.
inline constexpr int SMALLEST_FONT_PIXELS = 4;
inline constexpr int LARGEST_FONT_PIXELS = 200;

// Font: record length, selection flags, match number, 32-byte face name (NUL-padded),
// registry id, code page, height in pixels, average character width, type flags,
// font-use flags; the face name and height are what the editor reads back.
std::array<uint8_t, FONT_RECORD_SIZE> encodeFont(const FontChoice& font, int averageWidth);
std::array<uint8_t, DIMENSIONS_RECORD_SIZE> encodeDimensions(const DisplaySettings& settings);
std::array<uint8_t, COLORS_RECORD_SIZE> encodeColors(const DisplaySettings& settings);
// Each takes its record into the settings; false (settings unchanged) when the record
// has the wrong size or a value out of range.
bool applyFont(DisplaySettings& settings, const uint8_t* record, size_t size);
bool applyDimensions(DisplaySettings& settings, const uint8_t* record, size_t size);
bool applyColors(DisplaySettings& settings, const uint8_t* record, size_t size);

}  // namespace qv
