// Colour rules, Goto, dimension lists and option records; see editor_options.h.
#include "editor/ui/editor_options.h"

#include <algorithm>
#include <cctype>

#include "shared/byte_order.h"

namespace qv {

namespace {

// Indices 0 to 15; index 0 is the window background (white), 7 the neutral colour (black).
constexpr std::array<uint32_t, 16> PALETTE = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x804000, 0xCCCCCC,
};
// The darkened colours sit eight indices above the light ones, so one addition or subtraction
// moves between them.
constexpr int DARK_SHIFT = 8;  // 1 to 5 become 9 to 13

// Only Blue to Cyan (1 to 5) and Gray (15) have a dark form; these are the colours whose "Dark"
// item is enabled.
bool darkable(int colour) { return (colour >= 1 && colour <= 5) || colour == COLOUR_PALE_GRAY; }
// Dark gray (8) counts as darkened too, though its light form is 15, not 0.
bool darkened(int colour) { return colour >= COLOUR_DARK_GRAY && colour <= 13; }

}  // namespace

// White and black are handled before the table, so the negative indices never index it.
uint32_t colourRgb(int index) {
    if (index == COLOUR_WHITE) return 0xFFFFFF;
    if (index == COLOUR_BLACK || !validColourIndex(index)) return 0x000000;
    return PALETTE[size_t(index)];
}

bool validColourIndex(int index) { return index >= COLOUR_WHITE && index < int(PALETTE.size()); }

// A darkened colour checks its light item together with "Dark": 10 checks index 2 with Dark
// checked and enabled, and 8 checks Gray (15). Any other colour checks its own item, with Dark
// enabled only when `darkable` allows it.
ColourMenuState colourMenuState(int colour) {
    if (colour == COLOUR_DARK_GRAY) return {COLOUR_PALE_GRAY, true, true};
    if (darkened(colour)) return {colour - DARK_SHIFT, true, true};
    return {colour, false, darkable(colour)};
}


// Dark gray goes back to 15 and 9 to 13 go back to 1 to 5; 1 to 5 become 9 to 13; any other
// colour, 15 among them, becomes dark gray.
int toggleDark(int colour) {
    if (darkened(colour)) return colour == COLOUR_DARK_GRAY ? COLOUR_PALE_GRAY : colour - DARK_SHIFT;
    return colour >= 1 && colour <= 5 ? colour + DARK_SHIFT : COLOUR_DARK_GRAY;
}

// Returns a reference into `settings`, so the caller writes the chosen colour straight into the
// group's field.
int& colourOf(DisplaySettings& settings, ColourGroup group) {
    switch (group) {
    case ColourGroup::Foreground: return settings.foreground;
    case ColourGroup::Background: return settings.background;
    case ColourGroup::Fill: break;
    }
    return settings.fill;
}

std::optional<long> gotoLine(GotoChoice choice, const std::string& field, long cursorLine, long lineCount) {
    switch (choice) {
    case GotoChoice::None: return cursorLine;
    case GotoChoice::TopOfFile: return 1L;
    case GotoChoice::BottomOfFile: return std::max(lineCount, 1L);
    case GotoChoice::LineNumber: break;
    }
    // Leading blanks and a sign, then digits up to the first other character.
    const std::string text = field.substr(0, GOTO_FIELD_LIMIT);
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min(value * 10 + (text[at] - '0'), 999'999'999'999'999'999L);
    if (negative) value = -value;
    // " -5", "0" and a field with no digits give 0 or less and are refused; "007x" gives 7.
    if (value < 1) return std::nullopt;
    // A number past the end goes to the last line: 500 with 120 lines gives 120.
    return std::min(value, std::max(lineCount, 1L));
}

// Only Line # needs the field; the other choices ignore it.
bool gotoAcceptable(GotoChoice choice, const std::string& field) {
    return choice != GotoChoice::LineNumber || !field.empty();
}

namespace {

// Empty when `largest` is below `smallest`; rowChoices(15) gives 10, 12, 14.
std::vector<int> steps(int smallest, int step, int largest) {
    std::vector<int> counts;
    for (int count = smallest; count <= largest; count += step) counts.push_back(count);
    return counts;
}

}  // namespace

std::vector<int> rowChoices(int largestRows) { return steps(SMALLEST_ROWS, ROWS_STEP, largestRows); }
std::vector<int> columnChoices(int largestColumns) { return steps(SMALLEST_COLUMNS, COLUMNS_STEP, largestColumns); }

// The face is cut to 31 bytes, so the zero-filled record always keeps the terminating NUL that
// applyFont requires.
std::array<uint8_t, FONT_RECORD_SIZE> encodeFont(const FontChoice& font, int averageWidth) {
    std::array<uint8_t, FONT_RECORD_SIZE> record{};
    uint8_t* at = record.data();
    putU16Le(at, uint16_t(FONT_RECORD_SIZE));  // record length
    putU16Le(at + 2, 0);                       // selection flags
    putU32Le(at + 4, 0);                       // match number
    const size_t faceLength = std::min(font.face.size(), FONT_FACE_SIZE - 1);
    std::copy_n(font.face.begin(), faceLength, at + 8);
    putU16Le(at + 40, 0);  // registry id
    putU16Le(at + 42, 0);  // code page
    putU32Le(at + 44, uint32_t(font.pixelSize));
    putU32Le(at + 48, uint32_t(averageWidth));
    putU16Le(at + 52, 0);  // type flags
    putU16Le(at + 54, 0);  // font-use flags
    return record;
}

// Both the given size and the length stored in the record must be 56; the face must be non-empty,
// NUL-terminated within its 32 bytes and hold no control bytes or DEL.
bool applyFont(DisplaySettings& settings, const uint8_t* record, size_t size) {
    if (size != FONT_RECORD_SIZE || getU16Le(record) != FONT_RECORD_SIZE) return false;
    const uint8_t* face = record + 8;
    const uint8_t* end = std::find(face, face + FONT_FACE_SIZE, uint8_t(0));
    if (end == face || end == face + FONT_FACE_SIZE) return false;  // empty or not terminated
    if (!std::all_of(face, end, [](uint8_t byte) { return byte >= 0x20 && byte != 0x7F; })) return false;
    const uint32_t pixels = getU32Le(record + 44);
    if (pixels < uint32_t(SMALLEST_FONT_PIXELS) || pixels > uint32_t(LARGEST_FONT_PIXELS)) return false;
    // Only the face and height are taken; the stored average width and flags are not read.
    settings.font = FontChoice{std::string(face, end), int(pixels)};
    return true;
}

std::array<uint8_t, DIMENSIONS_RECORD_SIZE> encodeDimensions(const DisplaySettings& settings) {
    std::array<uint8_t, DIMENSIONS_RECORD_SIZE> record{};
    putU32Le(record.data(), uint32_t(settings.rows));
    putU32Le(record.data() + 4, uint32_t(settings.columns));
    return record;
}

bool applyDimensions(DisplaySettings& settings, const uint8_t* record, size_t size) {
    if (size != DIMENSIONS_RECORD_SIZE) return false;
    const uint32_t rows = getU32Le(record);
    const uint32_t columns = getU32Le(record + 4);
    // The dialog's fields hold three digits; the layout lowers them to the screen.
    if (rows < 2 || rows > 999 || columns < 5 || columns > 999) return false;
    settings.rows = int(rows);
    settings.columns = int(columns);
    return true;
}

std::array<uint8_t, COLORS_RECORD_SIZE> encodeColors(const DisplaySettings& settings) {
    std::array<uint8_t, COLORS_RECORD_SIZE> record{};
    putU32Le(record.data(), uint32_t(settings.foreground));
    putU32Le(record.data() + 4, uint32_t(settings.background));
    putU32Le(record.data() + 8, uint32_t(settings.fill));
    return record;
}

bool applyColors(DisplaySettings& settings, const uint8_t* record, size_t size) {
    if (size != COLORS_RECORD_SIZE) return false;
    // The fields are read back as signed 32-bit values, so white (-2) and black (-1), stored as
    // their unsigned forms, round-trip.
    const int colours[3] = {int(int32_t(getU32Le(record))), int(int32_t(getU32Le(record + 4))),
                            int(int32_t(getU32Le(record + 8)))};
    // One invalid index refuses all three, so settings never take a partial colour record.
    if (!std::all_of(std::begin(colours), std::end(colours), validColourIndex)) return false;
    settings.foreground = colours[0];
    settings.background = colours[1];
    settings.fill = colours[2];
    return true;
}

}  // namespace qv
