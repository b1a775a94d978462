// Painting of the editor's client area: text and hex rows, line numbers, ruler and
// command line, each redrawn only when its repaint flag asks for it.
#include "editor/ui/editor_view.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "editor/code_page.h"
#include "editor/ui/column_ruler.h"
#include "editor/ui/editor_options.h"
#include "editor/pc_glyphs.h"

namespace qv {

namespace {

// Turns a palette index into a colour through colourRgb().
QColor colourOf(int index) { return QColor::fromRgb(QRgb(colourRgb(index))); }

// Maps the bytes through pcGlyphs() to UTF-32 characters.
QString glyphsOf(const std::string& pcBytes) { return QString::fromStdU32String(pcGlyphs(pcBytes)); }

// The characters that show `count` bytes of the line from column `left` on.
QString shownOf(const CodePage& page, const Line& line, long left, long count) {
    // A non-positive count, such as a line shorter than leftColumn, gives no text. Columns are
    // 1-based, so column `left` is byte left - 1.
    if (count <= 0) return QString();
    return QString::fromStdU32String(shownText(page, line.text + left - 1, size_t(count)));
}

// Draws the text glyph by glyph on the grid: a font whose advance is not a whole number of
// pixels, or a glyph taken from a fallback font, cannot push the rest off its cells.
void drawCells(QPainter& painter, int x, int baseline, int cellWidth, const QString& text) {
    // Spaces are not drawn because every caller has already filled the cells' background.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] != QLatin1Char(' ')) painter.drawText(x + int(i) * cellWidth, baseline, QString(text[i]));
}

}  // namespace

void EditorView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setFont(font_);
    const QRect dirty = event->rect();
    // Only the gaps between the areas: each area paints all of its own cells.
    QRegion gaps = event->region();
    for (const PixelRect& area : {layout_.text, layout_.lineNumbers, layout_.ruler, layout_.commandLine})
        gaps -= areaOf(area);
    for (const QRect& gap : gaps) painter.fillRect(gap, Qt::white);
    // Each area is drawn only when the repaint rectangle reaches it. The line numbers and ruler
    // also need their display settings.
    const bool numbers = session_.display.lineNumbers && dirty.intersects(areaOf(layout_.lineNumbers));
    const bool ruler = session_.display.columnsRuler && dirty.intersects(areaOf(layout_.ruler));
    const bool text = dirty.intersects(areaOf(layout_.text));
    if (numbers) paintLineNumbers(painter);
    if (ruler) paintRuler(painter);
    if (text) paintText(painter, dirty);
    if (showsCommandLine(session_.display) && dirty.intersects(areaOf(layout_.commandLine))) paintCommandLine(painter);
    // Markers are drawn after all areas so they sit on top.
    paintMarkers(painter);
    // Once drawing is done, the pending repaint flags are cleared.
    pendingRepaint_ = 0;
    // The scroll bars show what was drawn: lines after the text or the line numbers,
    // columns after the text or the ruler.
    syncScrollBars(text || numbers, text || ruler);
}

// The run's cells are filled first, then its glyphs are drawn on the baseline one ascent down. An
// inverted run, used for the selection, swaps foreground and background.
void EditorView::drawRun(QPainter& painter, int x, int y, const QString& text, bool inverted) {
    const QColor foreground = colourOf(session_.display.foreground);
    const QColor background = colourOf(session_.display.background);
    const QRect run(x, y, int(text.size()) * layout_.cell.width, layout_.cell.height);
    painter.fillRect(run, inverted ? foreground : background);
    painter.setPen(inverted ? background : foreground);
    drawCells(painter, x, y + QFontMetrics(font_).ascent(), layout_.cell.width, text);
}

// A selection that has no end yet selects nothing.
bool EditorView::selectedColumns(long lineNumber, long& from, long& to) const {
    const Selection& selection = session_.view.selection;
    if (!selection.active() || selection.endLine < 0) return false;
    long startLine = selection.anchorLine, startColumn = selection.anchorColumn;
    long endLine = selection.endLine, endColumn = selection.endColumn;
    // The ends are put in text order, because a drag can run backwards.
    if (endLine < startLine || (endLine == startLine && endColumn < startColumn)) {
        std::swap(startLine, endLine);
        std::swap(startColumn, endColumn);
    }
    if (lineNumber < startLine || lineNumber > endLine) return false;
    from = lineNumber == startLine ? startColumn : 1;
    to = lineNumber == endLine ? endColumn : LONG_MAX;
    return from <= to;
}

void EditorView::paintText(QPainter& painter, const QRect& dirty) {
    const QRect textArea = areaOf(layout_.text);
    const int rowsPerPage = session_.display.rows;
    const long page = pageOf(session_.display);
    const long top = long(session_.document->topLine);
    // Before the session is ready there are no lines, so every row gets the rest colour.
    const long lines = session_.ready() ? long(session_.document->lineCount()) : 0;
    // When line lengths are shown, cells past a line's end use the fill colour, so line ends stay
    // visible.
    const QColor rest = colourOf(session_.display.lineLengths ? session_.display.fill : session_.display.background);
    for (long i = 0; i < page; ++i) {
        const int row = int(i) * rowsPerLine();
        const QRect rowArea(textArea.x(), textArea.y() + row * layout_.cell.height, textArea.width(),
                            layout_.cell.height * rowsPerLine());
        // Lines whose rows miss the repaint rectangle are skipped.
        if (!rowArea.intersects(dirty)) continue;
        if (top + i > lines) {
            painter.fillRect(rowArea, rest);
            continue;
        }
        if (session_.display.hexView) paintHexLine(painter, row, top + i);
        else paintTextLine(painter, row, top + i);
    }
    // When the rows do not split evenly into lines, the last row belongs to no line and is filled
    // here: 25 rows at 2 rows per line leaves row 24.
    if (rowsPerPage % rowsPerLine() != 0) {
        const int lastRow = rowsPerPage - 1;
        painter.fillRect(QRect(textArea.x(), textArea.y() + lastRow * layout_.cell.height, textArea.width(),
                               layout_.cell.height),
                         rest);
    }
    if (session_.display.hexView) {
        painter.setPen(colourOf(session_.display.foreground));
        // A rule separates each pair of two-row hex lines, starting at the second line and
        // stopping at the last line shown, so no rule is drawn below it.
        for (long i = 1; i < std::min(page, lines - top + 1); ++i) {
            const int y = textArea.y() + int(i) * 2 * layout_.cell.height;
            painter.drawLine(textArea.x(), y, textArea.right(), y);
        }
    }
}

void EditorView::paintTextLine(QPainter& painter, int row, long lineNumber) {
    const Line& line = lineByNumber(*session_.document, lineNumber);
    const long left = session_.view.leftColumn;
    // The number of visible characters. Length 100 with left 21 and 80 columns gives 80; length 10
    // with left 21 gives 0.
    const long shown = std::clamp<long>(long(line.length) - left + 1, 0, session_.display.columns);
    const QString glyphs = shownOf(codePageOf(session_.display), line, left, shown);
    long from = 0, to = -1;
    const bool anySelected = selectedColumns(lineNumber, from, to);
    const int y = layout_.text.y + row * layout_.cell.height;
    // Runs before, inside and after the selection.
    const long selectedFrom = anySelected ? std::clamp(from - left, 0L, shown) : shown;
    // Both values are indices into the shown glyphs, and the inclusive end column gets +1. With
    // left 1, from 3 and to 5, cells 2–4 (columns 3–5) are inverted. Selected columns past the
    // line's end are not drawn.
    const long selectedTo = anySelected ? std::clamp(to == LONG_MAX ? shown : to - left + 1, selectedFrom, shown) : shown;
    const int x = layout_.text.x;
    const int cw = layout_.cell.width;
    if (selectedFrom > 0) drawRun(painter, x, y, glyphs.left(int(selectedFrom)), false);
    if (selectedTo > selectedFrom)
        drawRun(painter, x + int(selectedFrom) * cw, y, glyphs.mid(int(selectedFrom), int(selectedTo - selectedFrom)), true);
    if (shown > selectedTo) drawRun(painter, x + int(selectedTo) * cw, y, glyphs.mid(int(selectedTo)), false);
    const QColor rest = colourOf(session_.display.lineLengths ? session_.display.fill : session_.display.background);
    // The cells after the line's end get the rest colour.
    painter.fillRect(QRect(x + int(shown) * cw, y, (session_.display.columns - int(shown)) * cw, layout_.cell.height), rest);
}

void EditorView::paintHexLine(QPainter& painter, int row, long lineNumber) {
    static const char DIGITS[] = "0123456789abcdef";
    const Line& line = lineByNumber(*session_.document, lineNumber);
    const long left = session_.view.leftColumn;
    const long shown = std::clamp<long>(long(line.length) - left + 1, 0, session_.display.columns);
    long from = 0, to = -1;
    const bool anySelected = selectedColumns(lineNumber, from, to);
    const int x = layout_.text.x;
    const int cw = layout_.cell.width;
    // Each byte takes one cell over two rows: the high digit on the top row and the low digit
    // below, so 0x4A shows 4 over a. The selection is inverted the same way on both rows.
    for (int half = 0; half < 2; ++half) {
        const int y = layout_.text.y + (row + half) * layout_.cell.height;
        QString digits;
        digits.reserve(int(shown));
        for (long i = 0; i < shown; ++i) {
            const uint8_t byte = line.text[left - 1 + i];
            digits += QLatin1Char(DIGITS[half == 0 ? byte >> 4 : byte & 0x0F]);
        }
        const long selectedFrom = anySelected ? std::clamp(from - left, 0L, shown) : shown;
        const long selectedTo =
            anySelected ? std::clamp(to == LONG_MAX ? shown : to - left + 1, selectedFrom, shown) : shown;
        if (selectedFrom > 0) drawRun(painter, x, y, digits.left(int(selectedFrom)), false);
        if (selectedTo > selectedFrom)
            drawRun(painter, x + int(selectedFrom) * cw, y, digits.mid(int(selectedFrom), int(selectedTo - selectedFrom)),
                    true);
        if (shown > selectedTo) drawRun(painter, x + int(selectedTo) * cw, y, digits.mid(int(selectedTo)), false);
        const QColor rest = colourOf(session_.display.lineLengths ? session_.display.fill : session_.display.background);
        painter.fillRect(QRect(x + int(shown) * cw, y, (session_.display.columns - int(shown)) * cw, layout_.cell.height),
                         rest);
    }
}

void EditorView::paintLineNumbers(QPainter& painter) {
    const QRect area = areaOf(layout_.lineNumbers);
    painter.fillRect(area, Qt::white);
    painter.setPen(Qt::black);
    const long top = long(session_.document->topLine);
    const long lines = session_.ready() ? long(session_.document->lineCount()) : 0;
    const int ascent = QFontMetrics(font_).ascent();
    const bool showsLineCommands = session_.display.mode == WindowMode::LineCommand;
    const int x = area.x() + layout_.cell.width / 2;
    // Stops at the last line, and the rows below it keep the white fill. Each number sits on its
    // line's first row, zero-padded to seven digits and indented half a cell.
    for (long i = 0; i < pageOf(session_.display) && top + i <= lines; ++i) {
        const int y = area.y() + int(i) * rowsPerLine() * layout_.cell.height;
        // Only in line-command mode does a pending command for the line replace its number.
        const std::string* pending = showsLineCommands ? pendingTextOf(session_.lineCommands, top + i) : nullptr;
        if (pending == nullptr) {
            drawCells(painter, x, y + ascent, layout_.cell.width, QString::asprintf("%07ld", top + i));
            continue;
        }
        // A typed line command stands over the line's number, white on black.
        painter.fillRect(QRect(x, y, PREFIX_COLUMNS * layout_.cell.width, layout_.cell.height), Qt::black);
        painter.setPen(Qt::white);
        drawCells(painter, x, y + ascent, layout_.cell.width, glyphsOf(*pending));
        painter.setPen(Qt::black);
    }
    // The vertical rule divides the line numbers from the text.
    painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
}

void EditorView::paintRuler(QPainter& painter) {
    const QRect area = areaOf(layout_.ruler);
    painter.fillRect(area, Qt::white);
    painter.setPen(Qt::black);
    // rulerRows() builds the three ruler rows for the visible columns, drawn from the area's left
    // edge.
    const RulerRows rows = rulerRows(session_.view.leftColumn, session_.display.columns);
    const int ascent = QFontMetrics(font_).ascent();
    const std::string* texts[] = {&rows.top, &rows.middle, &rows.bottom};
    for (int row = 0; row < RULER_ROWS; ++row)
        drawCells(painter, area.x(), area.y() + row * layout_.cell.height + ascent, layout_.cell.width,
                  glyphsOf(*texts[row]));
    // Rule under the ruler, at its last pixel row.
    painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
}

void EditorView::paintCommandLine(QPainter& painter) {
    const QRect area = areaOf(layout_.commandLine);
    painter.fillRect(area, Qt::black);
    painter.setPen(Qt::white);
    const WindowMode mode = session_.display.mode;
    const CommandEntry& entry = session_.command;
    // The visible slice of the entry starts at its offset, clamped so that an offset past the end
    // gives no text, and holds at most commandTextCells() characters.
    const std::u32string shown =
        entry.text.substr(std::min(size_t(entry.offset), entry.text.size()), size_t(commandTextCells()));
    const int ascent = QFontMetrics(font_).ascent();
    drawCells(painter, area.x(), area.y() + ascent, layout_.cell.width,
              QString::fromStdString(commandPrompt(mode)) + QString::fromStdU32String(shown));
    const QString indicator = QString::fromStdString(
        commandIndicator(mode, session_.display.scrollAmount, session_.cursor.insertMode));
    // The field is drawn only when there is indicator text.
    if (indicator.isEmpty()) return;
    const QRect field = indicatorField();
    painter.fillRect(field, Qt::white);
    painter.setPen(Qt::black);
    // QPainter's outline reaches one pixel beyond the field's right and bottom edges, so it ends
    // on the command line's last row.
    painter.drawRect(field);
    drawCells(painter, field.x(), field.y() + ascent, layout_.cell.width, indicator);
}

// The markers button 2 holds, drawn over the areas just painted: the marked line's
// number inverted with rules above and below its rows across the text, the marked
// column's ruler cells inverted with rules left and right of it across the text, and
// the peeked line's characters in a bordered box across its two hex rows.
void EditorView::paintMarkers(QPainter& painter) {
    if (!session_.ready()) return;
    const QRect text = areaOf(layout_.text);
    const int cw = layout_.cell.width;
    const int lineHeight = layout_.cell.height * rowsPerLine();
    const long top = long(session_.document->topLine);
    const long page = pageOf(session_.display);
    const int ascent = QFontMetrics(font_).ascent();
    painter.setPen(colourOf(session_.display.foreground));
    // A marker is drawn only while its line or column is on the page and its area is shown.
    if (markedLine_ >= top && markedLine_ < top + page && session_.display.lineNumbers) {
        const int y = text.y() + int(markedLine_ - top) * lineHeight;
        // The inverted box starts half a cell in and is one cell narrower than LINE_NUMBER_CELLS.
        const QRect number(layout_.lineNumbers.x + cw / 2, y, LINE_NUMBER_CELLS * cw - cw, layout_.cell.height);
        painter.fillRect(number, Qt::black);
        painter.setPen(Qt::white);
        drawCells(painter, number.x(), y + ascent, layout_.cell.width, QString::asprintf("%07ld", markedLine_));
        painter.setPen(colourOf(session_.display.foreground));
        painter.drawLine(text.left(), y, text.right(), y);
        // Rules on the first and last pixel rows of the line's rows.
        painter.drawLine(text.left(), y + lineHeight - 1, text.right(), y + lineHeight - 1);
    }
    const long left = session_.view.leftColumn;
    if (markedColumn_ >= left && markedColumn_ < left + session_.display.columns && session_.display.columnsRuler) {
        const int x = text.x() + int(markedColumn_ - left) * cw;
        const QRect ruler = areaOf(layout_.ruler);
        // XOR with white inverts the ruler cells' pixels. The height stops one pixel short so the
        // ruler's bottom rule is not touched, and normal blending is restored before the rules are
        // drawn.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(QRect(x, ruler.y(), cw, ruler.height() - 1), Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawLine(x, text.top(), x, text.bottom());
        painter.drawLine(x + cw - 1, text.top(), x + cw - 1, text.bottom());
    }
    if (peekedLine_ >= top && peekedLine_ < top + page && session_.display.hexView) {
        const Line& line = lineByNumber(*session_.document, peekedLine_);
        const long shown = std::clamp<long>(long(line.length) - left + 1, 0, session_.display.columns);
        // The box starts half a cell down, so it straddles the line's two hex rows. It is filled
        // with the background, framed, and then the line's characters are drawn in it.
        const int y = text.y() + int(peekedLine_ - top) * lineHeight + layout_.cell.height / 2;
        const QRect box(text.x(), y - 1, text.width() - 1, layout_.cell.height + 1);
        painter.fillRect(box, colourOf(session_.display.background));
        painter.drawRect(box);
        drawCells(painter, text.x(), y + ascent, layout_.cell.width,
                  shownOf(codePageOf(session_.display), line, left, shown));
    }
}

}  // namespace qv
