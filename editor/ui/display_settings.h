// The window's display settings (font, rows, columns, the three switches, text or hex
// view, mode, scroll amount, colours, tab width, auto-indent, translation and EBCDIC code
// page) and the repaint flags that say which areas of the window the next paint must
// redraw. Plain records, no Qt.
#pragma once
#include <cstdint>
#include <string>

#include "editor/code_page.h"
#include "editor/input_focus.h"

namespace qv {

inline constexpr int DEFAULT_ROWS = 24;
inline constexpr int DEFAULT_COLUMNS = 80;
inline constexpr int DEFAULT_TAB_WIDTH = 4;
inline constexpr int LINE_NUMBER_CELLS = 8;
inline constexpr int RULER_ROWS = 3;

// The fixed-pitch font: a family name and a height in pixels; an empty name is the
// system's fixed-pitch font.
struct FontChoice {
    std::string face;
    int pixelSize = 0;
};

struct DisplaySettings {
    int rows = DEFAULT_ROWS;
    int columns = DEFAULT_COLUMNS;
    bool lineNumbers = false;
    bool columnsRuler = false;
    bool lineLengths = false;
    bool hexView = false;
    WindowMode mode = WindowMode::Plain;
    ScrollAmount scrollAmount = ScrollAmount::Page;
    FontChoice font;
    // Colour indices (editor_options.h): black on white, white fill.
    int foreground = -1;
    int background = -2;
    int fill = -2;
    int tabWidth = DEFAULT_TAB_WIDTH;
    bool autoIndent = true;
    Translation translation = Translation::Ascii;
    uint16_t ebcdicPage = STANDARD_EBCDIC_PAGE;  // a page that loads (code_page.h); used under EBCDIC
};

// The code page that shows and stores the text.
inline const CodePage& codePageOf(const DisplaySettings& settings) {
    return translatingPage(settings.translation, settings.ebcdicPage);
}

// Lines shown: rows in the text view, rows / 2 in the hex view (two rows per line).
inline int pageOf(const DisplaySettings& settings) { return settings.hexView ? settings.rows / 2 : settings.rows; }
inline bool showsCommandLine(const DisplaySettings& settings) { return offersCommandLine(settings.mode); }

// Repaint flags: which parts the next paint redraws.
enum RepaintFlag : uint8_t {
    REPAINT_LAYOUT = 0x01,  // recompute the metrics and resize the window
    REPAINT_LINE_NUMBERS = 0x02,
    REPAINT_RULER = 0x04,
    REPAINT_COMMAND_LINE = 0x08,
    REPAINT_TEXT = 0x10,
    REPAINT_ALL = 0x1F,
};

}  // namespace qv
