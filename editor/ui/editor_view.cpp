// Painting, cursor and keyboard of the editor's client area; see editor_view.h.
#include "editor/ui/editor_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>

#include "editor/code_page.h"
#include "editor/ui/column_ruler.h"
#include "editor/ui/pc_glyphs.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "platform/tone.h"

namespace qv {

namespace {

constexpr int REFUSED_HZ = 60;
constexpr int REFUSED_MS = 100;
constexpr int CURSOR_BAR_WIDTH = 2;

void refuse() { tone(REFUSED_HZ, REFUSED_MS); }

QColor colourOf(uint32_t rgb) { return QColor::fromRgb(QRgb(rgb)); }

QString glyphsOf(const std::string& pcBytes) {
    QString text;
    text.reserve(int(pcBytes.size()));
    for (const char byte : pcBytes) {
        const char32_t glyph = pcGlyph(uint8_t(byte));
        text += QString::fromUcs4(&glyph, 1);
    }
    return text;
}

QFont editorFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    // Every glyph advances by a whole number of pixels, so runs of text stay on the grid.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    font.setLetterSpacing(QFont::AbsoluteSpacing, std::ceil(advance) - advance);
    return font;
}

}  // namespace

// The text cursor: a cell or a thin bar drawn over the grid by inverting it, so that
// moving it never asks the grid to repaint.
class TextCursorMark : public QWidget {
public:
    explicit TextCursorMark(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(rect(), Qt::white);
    }
};

EditorView::EditorView(EditorSession& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      font_(editorFont()),
      verticalBar_(new QScrollBar(Qt::Vertical, this)),
      horizontalBar_(new QScrollBar(Qt::Horizontal, this)),
      cursorMark_(new TextCursorMark(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    verticalBar_->setFocusPolicy(Qt::NoFocus);
    horizontalBar_->setFocusPolicy(Qt::NoFocus);
    cursorMark_->hide();
    connect(verticalBar_, &QScrollBar::actionTriggered, this, [this] {
        if (!session_.ready()) return;
        const long top = std::max(verticalBar_->sliderPosition(), 1);
        scrollTop(document(), top - long(document().topLine), uint32_t(pageOf(session_.display)));
        markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
        updateCursorMark();
    });
    connect(horizontalBar_, &QScrollBar::actionTriggered, this, [this] {
        if (!session_.ready()) return;
        session_.view.leftColumn = std::max(horizontalBar_->sliderPosition(), 1);
        markForRepaint(REPAINT_TEXT | REPAINT_RULER);
        updateCursorMark();
    });
    relayout();
}

QSize EditorView::sizeHint() const { return QSize(layout_.clientWidth, layout_.clientHeight); }

CursorEditing EditorView::editing() const {
    return CursorEditing{session_.cursor.insertMode, session_.cursor.pastEnd, session_.display.autoIndent,
                         session_.display.translation};
}

long EditorView::cursorLineLength() const {
    return long(lengthOfLine(*session_.document, session_.view.cursorLine));
}

QRect EditorView::areaOf(const PixelRect& rect) const { return QRect(rect.x, rect.y, rect.width, rect.height); }

QRect EditorView::cellArea(long line, long column) const {
    const long row = (line - long(session_.document->topLine)) * rowsPerLine();
    const long cell = column - session_.view.leftColumn;
    return QRect(layout_.text.x + int(cell) * layout_.cell.width, layout_.text.y + int(row) * layout_.cell.height,
                 layout_.cell.width, layout_.cell.height * rowsPerLine());
}

// ---- Layout and repaint requests ----

void EditorView::relayout() {
    // An input area the mode or the switches no longer offer gives the keyboard back.
    session_.focus = availableFocus(session_.focus, session_.display.mode, session_.display.lineNumbers);
    const QFontMetrics metrics(font_);
    const CellSize cell{std::max(metrics.horizontalAdvance(QLatin1Char('M')), 1), std::max(metrics.lineSpacing(), 1)};
    const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame's title bar, menu bar and borders take their share of the screen.
        const int frameParts = 2 * QFontMetrics(QGuiApplication::font()).height() + 40;
        const QRect available = screen->availableGeometry();
        fitToScreen(session_.display, cell, barExtent, ScreenRoom{available.width() - 16, available.height() - frameParts});
    }
    layout_ = layoutGrid(session_.display, cell, barExtent);
    verticalBar_->setGeometry(areaOf(layout_.verticalBar));
    horizontalBar_->setGeometry(areaOf(layout_.horizontalBar));
    setFixedSize(sizeHint());
    syncScrollBars();
    emit layoutChanged();
}

void EditorView::markForRepaint(uint8_t flags) {
    pendingRepaint_ |= flags;
    QRect area;
    if (flags & REPAINT_LAYOUT) {
        relayout();
        area = rect();
    } else {
        if (flags & REPAINT_TEXT) area |= areaOf(layout_.text);
        if (flags & REPAINT_LINE_NUMBERS) area |= areaOf(layout_.lineNumbers);
        if (flags & REPAINT_RULER) area |= areaOf(layout_.ruler);
        if (flags & REPAINT_COMMAND_LINE) area |= areaOf(layout_.commandLine);
    }
    repaintLog_.push_back(RepaintRequest{flags, area});
    if (flags & (REPAINT_TEXT | REPAINT_LINE_NUMBERS | REPAINT_RULER)) syncScrollBars();
    if (!area.isEmpty()) update(area);
}

void EditorView::syncScrollBars() {
    if (!session_.ready()) return;
    const Document& doc = *session_.document;
    const int page = pageOf(session_.display);
    const int lines = int(std::min<uint32_t>(doc.lineCount(), INT_MAX));
    const QSignalBlocker blockVertical(verticalBar_);
    verticalBar_->setRange(1, std::max(lines - page + 1, 1));
    verticalBar_->setPageStep(page);
    verticalBar_->setValue(int(doc.topLine));
    const int columns = session_.display.columns;
    const int longest = int(std::min<uint32_t>(doc.longestLength, INT_MAX));
    const QSignalBlocker blockHorizontal(horizontalBar_);
    horizontalBar_->setRange(1, std::max(longest - columns + 1, 1));
    horizontalBar_->setPageStep(columns);
    horizontalBar_->setValue(int(session_.view.leftColumn));
}

void EditorView::showNewDocument() {
    session_.view.cursorLine = 1;
    session_.view.cursorColumn = 1;
    session_.view.leftColumn = 1;
    clearSelection(session_.view);
    session_.cursor = CursorModes{session_.cursor.insertMode, false, 1, HexEntry{}};
    // Line commands typed for the former document do not apply to this one.
    session_.focus = FocusArea::Text;
    session_.prefix = PrefixCursor{};
    session_.lineCommands = PendingLineCommands{};
    if (session_.ready()) scrollTop(document(), 1 - long(document().topLine), uint32_t(pageOf(session_.display)));
    markForRepaint(REPAINT_ALL);
    placeTextCursor();
}

void EditorView::setHexView(bool hex) {
    if (session_.display.hexView == hex) return;
    session_.display.hexView = hex;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    placeFocusCursor();
}

void EditorView::setWindowMode(WindowMode mode) {
    if (session_.display.mode == mode) return;
    session_.display.mode = mode;
    markForRepaint(REPAINT_LAYOUT);
    placeFocusCursor();
}

// ---- Cursors ----

void EditorView::placeFocusCursor() {
    switch (session_.focus) {
    case FocusArea::Text: placeTextCursor(); return;
    case FocusArea::Prefix: placePrefixCursor(); return;
    case FocusArea::CommandLine: placeCommandCursor(); return;
    }
}

// Scrolls the page so that `line` is on it; returns the areas to repaint.
uint8_t EditorView::bringLineIntoPage(long line) {
    Document& doc = document();
    const long page = pageOf(session_.display);
    const long top = long(doc.topLine);
    if (line < top) scrollTop(doc, line - top, uint32_t(page));
    else if (line >= top + page) scrollTop(doc, line - page + 1 - top, uint32_t(page));
    else return 0;
    return REPAINT_TEXT | REPAINT_LINE_NUMBERS;
}

void EditorView::placeTextCursor() {
    if (!session_.ready()) {
        cursorMark_->hide();
        return;
    }
    ViewState& view = session_.view;
    CursorModes& cursor = session_.cursor;
    Document& doc = document();
    view.cursorLine = std::clamp<long>(view.cursorLine, 1, long(doc.lineCount()));
    const long length = cursorLineLength();
    if (!cursor.insertMode && !cursor.pastEnd && view.cursorColumn > length) view.cursorColumn = length;
    view.cursorColumn = std::max(view.cursorColumn, 1L);

    uint8_t repaint = 0;
    const long columns = session_.display.columns;
    if (view.cursorColumn < view.leftColumn) {
        view.leftColumn = view.cursorColumn;
        repaint |= REPAINT_TEXT | REPAINT_RULER;
    } else if (view.cursorColumn >= view.leftColumn + columns) {
        view.leftColumn = view.cursorColumn - columns + 1;
        repaint |= REPAINT_TEXT | REPAINT_RULER;
    }
    repaint |= bringLineIntoPage(view.cursorLine);
    if (repaint != 0) markForRepaint(repaint);
    updateCursorMark();
    loadEditBuffer(session_.buffer, doc, uint32_t(view.cursorLine));
    cursor.hex = HexEntry{};
}

void EditorView::placePrefixCursor() {
    if (!session_.ready()) {
        cursorMark_->hide();
        return;
    }
    PrefixCursor& prefix = session_.prefix;
    prefix.line = std::clamp<long>(prefix.line, 1, long(document().lineCount()));
    prefix.column = std::clamp(prefix.column, 1, PREFIX_COLUMNS);
    if (const uint8_t repaint = bringLineIntoPage(prefix.line); repaint != 0) markForRepaint(repaint);
    registerPrefixLine(session_.lineCommands, prefix.line);
    updateCursorMark();
}

void EditorView::placeCommandCursor() {
    if (keepCommandColumnInView(session_.command, commandTextCells())) markForRepaint(REPAINT_COMMAND_LINE);
    updateCursorMark();
}

void EditorView::updateCursorMark() {
    QRect cell;
    if (session_.ready() && hasFocus()) {
        switch (session_.focus) {
        case FocusArea::Text: cell = textCursorCell(); break;
        case FocusArea::Prefix: cell = prefixCellArea(); break;
        case FocusArea::CommandLine: cell = commandCellArea(); break;
        }
    }
    if (cell.isEmpty()) {
        cursorMark_->hide();
        return;
    }
    if (cursorMark_->geometry() != cell) cursorMark_->setGeometry(cell);
    cursorMark_->show();
}

// The text cursor's cell (a bar in insert mode, past the end or on an empty line);
// empty when it lies outside the page.
QRect EditorView::textCursorCell() const {
    const ViewState& view = session_.view;
    const long top = long(session_.document->topLine);
    if (view.cursorLine < top || view.cursorLine >= top + pageOf(session_.display) ||
        view.cursorColumn < view.leftColumn || view.cursorColumn >= view.leftColumn + session_.display.columns)
        return QRect();
    QRect cell = cellArea(view.cursorLine, view.cursorColumn);
    const bool bar = session_.cursor.insertMode || session_.cursor.pastEnd || cursorLineLength() == 0;
    if (bar) cell.setWidth(CURSOR_BAR_WIDTH);
    return cell;
}

// The prefix cursor's cell, one row high over the first row of its line's number;
// empty when its line lies outside the page.
QRect EditorView::prefixCellArea() const {
    const long top = long(session_.document->topLine);
    const long line = session_.prefix.line;
    if (!session_.display.lineNumbers || line < top || line >= top + pageOf(session_.display)) return QRect();
    const int cw = layout_.cell.width;
    return QRect(layout_.lineNumbers.x + cw / 2 + (session_.prefix.column - 1) * cw,
                 layout_.lineNumbers.y + int(line - top) * rowsPerLine() * layout_.cell.height, cw,
                 layout_.cell.height);
}

// The command-line cursor's cell after the prompt: a bar in insert mode or after the text.
QRect EditorView::commandCellArea() const {
    if (!showsCommandLine(session_.display)) return QRect();
    const CommandEntry& entry = session_.command;
    const long cell = long(commandPrompt(session_.display.mode).size()) + entry.column - 1 - entry.offset;
    const int cw = layout_.cell.width;
    const bool bar = session_.cursor.insertMode || entry.column > long(entry.text.size());
    return QRect(layout_.commandLine.x + int(cell) * cw, layout_.commandLine.y, bar ? CURSOR_BAR_WIDTH : cw,
                 layout_.cell.height);
}

// Cells of the command text shown between the prompt and the indicator field.
long EditorView::commandTextCells() const {
    const WindowMode mode = session_.display.mode;
    const long prompt = long(commandPrompt(mode).size());
    return std::max(long(session_.display.columns) - prompt - indicatorCells(mode) - 1, 1L);
}

QRect EditorView::textCursorArea() const { return cursorMark_->isVisible() ? cursorMark_->geometry() : QRect(); }

void EditorView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    updateCursorMark();
}

// ---- Painting ----

void EditorView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setFont(font_);
    const QRect dirty = event->rect();
    // Only the gaps between the areas: each area paints all of its own cells.
    QRegion gaps = event->region();
    for (const PixelRect& area : {layout_.text, layout_.lineNumbers, layout_.ruler, layout_.commandLine})
        gaps -= areaOf(area);
    for (const QRect& gap : gaps) painter.fillRect(gap, Qt::white);
    if (session_.display.lineNumbers && dirty.intersects(areaOf(layout_.lineNumbers))) paintLineNumbers(painter);
    if (session_.display.columnsRuler && dirty.intersects(areaOf(layout_.ruler))) paintRuler(painter);
    if (dirty.intersects(areaOf(layout_.text))) paintText(painter, dirty);
    if (showsCommandLine(session_.display) && dirty.intersects(areaOf(layout_.commandLine))) paintCommandLine(painter);
    pendingRepaint_ = 0;
}

void EditorView::drawRun(QPainter& painter, int x, int y, const QString& text, bool inverted) {
    const QColor foreground = colourOf(session_.display.foreground);
    const QColor background = colourOf(session_.display.background);
    const QRect run(x, y, int(text.size()) * layout_.cell.width, layout_.cell.height);
    painter.fillRect(run, inverted ? foreground : background);
    painter.setPen(inverted ? background : foreground);
    painter.drawText(x, y + QFontMetrics(font_).ascent(), text);
}

bool EditorView::selectedColumns(long lineNumber, long& from, long& to) const {
    const Selection& selection = session_.view.selection;
    if (!selection.active() || selection.endLine < 0) return false;
    long startLine = selection.anchorLine, startColumn = selection.anchorColumn;
    long endLine = selection.endLine, endColumn = selection.endColumn;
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
    const long lines = session_.ready() ? long(session_.document->lineCount()) : 0;
    const QColor rest = colourOf(session_.display.lineLengths ? session_.display.fill : session_.display.background);
    for (long i = 0; i < page; ++i) {
        const int row = int(i) * rowsPerLine();
        const QRect rowArea(textArea.x(), textArea.y() + row * layout_.cell.height, textArea.width(),
                            layout_.cell.height * rowsPerLine());
        if (!rowArea.intersects(dirty)) continue;
        if (top + i > lines) {
            painter.fillRect(rowArea, rest);
            continue;
        }
        if (session_.display.hexView) paintHexLine(painter, row, top + i);
        else paintTextLine(painter, row, top + i);
    }
    if (rowsPerPage % rowsPerLine() != 0) {
        const int lastRow = rowsPerPage - 1;
        painter.fillRect(QRect(textArea.x(), textArea.y() + lastRow * layout_.cell.height, textArea.width(),
                               layout_.cell.height),
                         rest);
    }
    if (session_.display.hexView) {
        painter.setPen(colourOf(session_.display.foreground));
        for (long i = 1; i < std::min(page, lines - top + 1); ++i) {
            const int y = textArea.y() + int(i) * 2 * layout_.cell.height;
            painter.drawLine(textArea.x(), y, textArea.right(), y);
        }
    }
}

void EditorView::paintTextLine(QPainter& painter, int row, long lineNumber) {
    const Line& line = lineByNumber(*session_.document, lineNumber);
    const long left = session_.view.leftColumn;
    const long shown = std::clamp<long>(long(line.length) - left + 1, 0, session_.display.columns);
    const std::string pc = shown > 0 ? toDisplay(session_.display.translation, line.text + left - 1, size_t(shown))
                                     : std::string();
    const QString glyphs = glyphsOf(pc);
    long from = 0, to = -1;
    const bool anySelected = selectedColumns(lineNumber, from, to);
    const int y = layout_.text.y + row * layout_.cell.height;
    // Runs before, inside and after the selection.
    const long selectedFrom = anySelected ? std::clamp(from - left, 0L, shown) : shown;
    const long selectedTo = anySelected ? std::clamp(to == LONG_MAX ? shown : to - left + 1, selectedFrom, shown) : shown;
    const int x = layout_.text.x;
    const int cw = layout_.cell.width;
    if (selectedFrom > 0) drawRun(painter, x, y, glyphs.left(int(selectedFrom)), false);
    if (selectedTo > selectedFrom)
        drawRun(painter, x + int(selectedFrom) * cw, y, glyphs.mid(int(selectedFrom), int(selectedTo - selectedFrom)), true);
    if (shown > selectedTo) drawRun(painter, x + int(selectedTo) * cw, y, glyphs.mid(int(selectedTo)), false);
    const QColor rest = colourOf(session_.display.lineLengths ? session_.display.fill : session_.display.background);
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
    for (long i = 0; i < pageOf(session_.display) && top + i <= lines; ++i) {
        const int y = area.y() + int(i) * rowsPerLine() * layout_.cell.height;
        const std::string* pending = showsLineCommands ? pendingTextOf(session_.lineCommands, top + i) : nullptr;
        if (pending == nullptr) {
            painter.drawText(x, y + ascent, QString::asprintf("%07ld", top + i));
            continue;
        }
        // A typed line command stands over the line's number, white on black.
        painter.fillRect(QRect(x, y, PREFIX_COLUMNS * layout_.cell.width, layout_.cell.height), Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(x, y + ascent, glyphsOf(*pending));
        painter.setPen(Qt::black);
    }
    painter.drawLine(area.right(), area.top(), area.right(), area.bottom());
}

void EditorView::paintRuler(QPainter& painter) {
    const QRect area = areaOf(layout_.ruler);
    painter.fillRect(area, Qt::white);
    painter.setPen(Qt::black);
    const RulerRows rows = rulerRows(session_.view.leftColumn, session_.display.columns);
    const int ascent = QFontMetrics(font_).ascent();
    const std::string* texts[] = {&rows.top, &rows.middle, &rows.bottom};
    for (int row = 0; row < RULER_ROWS; ++row)
        painter.drawText(area.x(), area.y() + row * layout_.cell.height + ascent, glyphsOf(*texts[row]));
    painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
}

void EditorView::paintCommandLine(QPainter& painter) {
    const QRect area = areaOf(layout_.commandLine);
    painter.fillRect(area, Qt::black);
    painter.setPen(Qt::white);
    const WindowMode mode = session_.display.mode;
    const CommandEntry& entry = session_.command;
    const std::string shown =
        entry.text.substr(std::min(size_t(entry.offset), entry.text.size()), size_t(commandTextCells()));
    const int ascent = QFontMetrics(font_).ascent();
    painter.drawText(area.x(), area.y() + ascent, QString::fromStdString(commandPrompt(mode)) + glyphsOf(shown));
    const QString indicator = QString::fromStdString(
        commandIndicator(mode, session_.display.scrollAmount, session_.cursor.insertMode));
    if (indicator.isEmpty()) return;
    const int width = int(indicator.size()) * layout_.cell.width;
    const QRect field(area.right() - width - layout_.cell.width / 2, area.y(), width, area.height() - 1);
    painter.fillRect(field, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(field);
    painter.drawText(field.x(), field.y() + ascent, indicator);
}

// ---- Keyboard ----

bool EditorView::focusNextPrevChild(bool) { return false; }  // Tab and Back-tab are the editor's keys

void EditorView::keyPressEvent(QKeyEvent* event) {
    if (!session_.ready()) return;
    if (event->key() == Qt::Key_Escape) {
        escapeKey();
        return;
    }
    if (session_.focus == FocusArea::Prefix) {
        prefixKey(event);
        return;
    }
    if (session_.focus == FocusArea::CommandLine) {
        commandKey(event);
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left: moveCursor(shift, &EditorView::moveLeft); return;
    case Qt::Key_Right: moveCursor(shift, &EditorView::moveRight); return;
    case Qt::Key_Up: moveCursor(shift, &EditorView::moveUp); return;
    case Qt::Key_Down: moveCursor(shift, &EditorView::moveDown); return;
    case Qt::Key_Home: moveCursor(shift, &EditorView::moveHome); return;
    case Qt::Key_End: moveCursor(shift, &EditorView::moveEnd); return;
    case Qt::Key_PageUp: moveCursor(shift, &EditorView::pageUp); return;
    case Qt::Key_PageDown: moveCursor(shift, &EditorView::pageDown); return;
    case Qt::Key_Tab: tabKey(true); return;
    case Qt::Key_Backtab: tabKey(false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: splitAtCursor(); return;
    case Qt::Key_Backspace: backspaceKey(); return;
    case Qt::Key_Delete: deleteKey(); return;
    case Qt::Key_Insert: swapInsertMode(); return;
    case Qt::Key_ScrollLock: showCurrentData(); return;
    default: typeKeyText(event, &EditorView::typeCharacter); return;
    }
}

void EditorView::typeKeyText(QKeyEvent* event, void (EditorView::*type)(char32_t)) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (const char32_t character : event->text().toUcs4())
        if (character >= 0x20 && character != 0x7F) (this->*type)(character);
}

void EditorView::moveCursor(bool extend, bool (EditorView::*move)()) {
    ViewState& view = session_.view;
    const bool hadSelection = view.selection.active();
    if (extend && !hadSelection) startSelection(view, uint32_t(cursorLineLength()));
    if (!(this->*move)()) refuse();
    placeTextCursor();
    if (extend) {
        extendSelection(view, uint32_t(cursorLineLength()));
        markForRepaint(REPAINT_TEXT);
    } else if (hadSelection) {
        clearSelection(view);
        markForRepaint(REPAINT_TEXT);
    }
}

bool EditorView::moveLeft() {
    ViewState& view = session_.view;
    if (view.cursorColumn <= 1) return false;
    --view.cursorColumn;
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = view.cursorColumn;
    return true;
}

bool EditorView::moveRight() {
    ViewState& view = session_.view;
    const long length = cursorLineLength();
    if (view.cursorColumn > length) return false;
    ++view.cursorColumn;
    session_.cursor.pastEnd = view.cursorColumn > length;
    session_.cursor.preferredColumn = view.cursorColumn;
    return true;
}

// The preferred column as far as the cursor line allows.
void EditorView::returnToPreferredColumn() {
    const long limit = cursorLineLength() + (session_.cursor.insertMode ? 1 : 0);
    session_.view.cursorColumn = std::max(std::min(session_.cursor.preferredColumn, limit), 1L);
    session_.cursor.pastEnd = false;
}

bool EditorView::moveUp() {
    if (session_.view.cursorLine <= 1) return false;
    --session_.view.cursorLine;
    returnToPreferredColumn();
    return true;
}

bool EditorView::moveDown() {
    if (session_.view.cursorLine >= long(session_.document->lineCount())) return false;
    ++session_.view.cursorLine;
    returnToPreferredColumn();
    return true;
}

bool EditorView::moveHome() {
    session_.view.cursorColumn = 1;
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = 1;
    return true;
}

bool EditorView::moveEnd() {
    session_.view.cursorColumn = std::max(cursorLineLength() + (session_.cursor.insertMode ? 1 : 0), 1L);
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = session_.view.cursorColumn;
    return true;
}

// Page Down and Page Up by a page: the top line and the cursor move together.
bool EditorView::pageDown() {
    Document& doc = document();
    ViewState& view = session_.view;
    const long page = pageOf(session_.display);
    const long lines = long(doc.lineCount());
    const long top = long(doc.topLine);
    if (top + page > lines && view.cursorLine >= lines) return false;
    if (top + page <= lines) scrollTop(doc, page, uint32_t(page));
    view.cursorLine = std::min(view.cursorLine + page, lines);
    returnToPreferredColumn();
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    return true;
}

bool EditorView::pageUp() {
    Document& doc = document();
    ViewState& view = session_.view;
    const long page = pageOf(session_.display);
    const long top = long(doc.topLine);
    if (top == 1 && view.cursorLine == 1) return false;
    scrollTop(doc, std::max(top - page, 1L) - top, uint32_t(page));
    view.cursorLine = std::max(view.cursorLine - page, 1L);
    returnToPreferredColumn();
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    return true;
}

void EditorView::typeCharacter(char32_t character) {
    if (session_.display.hexView) {
        typeHexDigit(character);
        return;
    }
    const int pcByte = pcByteOf(character);
    if (pcByte < 0) {
        refuse();  // the PC code page has no such character
        return;
    }
    ViewState& view = session_.view;
    CursorModes& cursor = session_.cursor;
    const long column = view.cursorColumn;
    const uint8_t byte = inputByte(session_.display.translation, uint8_t(pcByte));
    putByte(session_.buffer, uint32_t(column), byte, cursor.insertMode || cursor.pastEnd);
    if (!storeEditBuffer(session_.buffer, document(), GrowMargin::Typing)) {
        refuse();
        placeTextCursor();  // the line is unchanged: reload it
        return;
    }
    markModified(document());
    view.cursorColumn = column + 1;
    cursor.preferredColumn = view.cursorColumn;
    if (cursor.insertMode) markForRepaint(REPAINT_TEXT);
    else markCellForRepaint(view.cursorLine, column);
    placeTextCursor();
    emit stateChanged();
}

void EditorView::typeHexDigit(char32_t character) {
    ViewState& view = session_.view;
    CursorModes& cursor = session_.cursor;
    const long column = view.cursorColumn;
    const char typed = character < 0x80 ? char(character) : '\0';
    switch (qv::typeHexDigit(session_.buffer, cursor.hex, document(), uint32_t(column), typed, cursor.insertMode)) {
    case HexTyping::Refused:
    case HexTyping::NoMemory: refuse(); return;
    case HexTyping::FirstDigit:
        // The cursor stays on the byte with its first digit pending.
        if (cursor.insertMode) return;
        markCellForRepaint(view.cursorLine, column);
        emit stateChanged();
        return;
    case HexTyping::SecondDigit: break;
    }
    view.cursorColumn = column + 1;
    cursor.preferredColumn = view.cursorColumn;
    if (cursor.insertMode) markForRepaint(REPAINT_TEXT);
    else markCellForRepaint(view.cursorLine, column);
    placeTextCursor();
    emit stateChanged();
}

void EditorView::markCellForRepaint(long line, long column) {
    const QRect cell = cellArea(line, column);
    pendingRepaint_ |= REPAINT_TEXT;
    repaintLog_.push_back(RepaintRequest{REPAINT_TEXT, cell});
    syncScrollBars();
    update(cell);
}

void EditorView::finishLineEdit(LineEdit result, uint8_t repaint) {
    if (result == LineEdit::Refused || result == LineEdit::NoMemory) refuse();
    if (result == LineEdit::Changed) {
        markForRepaint(repaint);
        emit stateChanged();
    }
    session_.cursor.preferredColumn = session_.view.cursorColumn;
    placeTextCursor();
}

void EditorView::dropSelection() {
    if (!session_.view.selection.active()) return;
    clearSelection(session_.view);
    markForRepaint(REPAINT_TEXT);
}

void EditorView::splitAtCursor() {
    dropSelection();
    const LineEdit result = splitLine(document(), session_.view, editing());
    if (result == LineEdit::Changed) session_.cursor.pastEnd = false;
    finishLineEdit(result, REPAINT_TEXT | REPAINT_LINE_NUMBERS);
}

void EditorView::deleteKey() {
    dropSelection();
    finishLineEdit(deleteAtCursor(document(), session_.view, session_.cursor.pastEnd),
                   REPAINT_TEXT | REPAINT_LINE_NUMBERS);
}

void EditorView::backspaceKey() {
    dropSelection();
    const long lineBefore = session_.view.cursorLine;
    const LineEdit result = backspaceAtCursor(document(), session_.view);
    if (session_.view.cursorLine != lineBefore) session_.cursor.pastEnd = false;
    finishLineEdit(result, REPAINT_TEXT | REPAINT_RULER | REPAINT_LINE_NUMBERS);
}

void EditorView::tabKey(bool forward) {
    const LineEdit result = forward ? tabForward(document(), session_.view, editing(), session_.display.tabWidth)
                                    : tabBackward(document(), session_.view, editing(), session_.display.tabWidth);
    session_.cursor.pastEnd = false;
    finishLineEdit(result, REPAINT_TEXT);
}

void EditorView::swapInsertMode() {
    if (!canSwapInsertMode(session_.cursor.hex)) {
        refuse();
        return;
    }
    session_.cursor.insertMode = !session_.cursor.insertMode;
    if (session_.display.mode == WindowMode::InsertIndicator) markForRepaint(REPAINT_COMMAND_LINE);
    placeFocusCursor();
    emit stateChanged();
}

void EditorView::showCurrentData() {
    const QString text = QString::asprintf("L=%ld\nR=%ld C=%ld\ntVr=%ld lVc=%ld", cursorLineLength(),
                                           session_.view.cursorLine, session_.view.cursorColumn,
                                           long(session_.document->topLine), session_.view.leftColumn);
    showMessageBox(text, QStringLiteral("CurrData:"), MB_OK | MB_MOVEABLE, this);
}

// ---- Esc, the prefix area and the command line ----

void EditorView::escapeKey() {
    const DisplaySettings& display = session_.display;
    const EscapeStep step = escapeFrom(session_.focus, display.mode, display.lineNumbers, session_.cursor.insertMode);
    if (step.leaveInsertMode) {
        swapInsertMode();
        return;
    }
    if (step.focus == session_.focus) return;
    if (step.focus == FocusArea::Prefix) session_.prefix = PrefixCursor{session_.view.cursorLine, 1};
    if (step.focus == FocusArea::CommandLine) commandEnd(session_.command);
    enterFocusArea(step.focus);
}

void EditorView::enterFocusArea(FocusArea area) {
    session_.focus = area;
    session_.cursor.hex = HexEntry{};
    placeFocusCursor();
}

void EditorView::prefixKey(QKeyEvent* event) {
    PrefixCursor& prefix = session_.prefix;
    switch (event->key()) {
    case Qt::Key_Left:
        if (!prefixLeft(prefix)) refuse();
        updateCursorMark();
        return;
    case Qt::Key_Right:
        if (!prefixRight(prefix)) refuse();
        updateCursorMark();
        return;
    case Qt::Key_Up:
        if (!prefixUp(prefix)) refuse();
        placePrefixCursor();
        return;
    case Qt::Key_Down:
        if (!prefixDown(prefix, long(document().lineCount()))) refuse();
        placePrefixCursor();
        return;
    default: typeKeyText(event, &EditorView::typeIntoPrefixArea); return;
    }
}

void EditorView::typeIntoPrefixArea(char32_t character) {
    const int pcByte = pcByteOf(character);
    if (pcByte < 0 || !typeIntoPrefix(session_.lineCommands, session_.prefix, char(pcByte))) {
        refuse();  // no such character, or ten line commands are pending already
        return;
    }
    markForRepaint(REPAINT_LINE_NUMBERS);
    updateCursorMark();
}

void EditorView::commandKey(QKeyEvent* event) {
    CommandEntry& entry = session_.command;
    switch (event->key()) {
    case Qt::Key_Left:
        if (!commandLeft(entry)) refuse();
        placeCommandCursor();
        return;
    case Qt::Key_Right:
        if (!commandRight(entry)) refuse();
        placeCommandCursor();
        return;
    case Qt::Key_Home:
        commandHome(entry);
        placeCommandCursor();
        return;
    case Qt::Key_End:
        commandEnd(entry);
        placeCommandCursor();
        return;
    case Qt::Key_Up: recallCommand(true); return;
    case Qt::Key_Down: recallCommand(false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: enterCommand(); return;
    case Qt::Key_Backspace: commandChanged(commandBackspace(entry)); return;
    case Qt::Key_Delete: commandChanged(commandDelete(entry)); return;
    case Qt::Key_Insert: swapInsertMode(); return;
    default: typeKeyText(event, &EditorView::typeIntoCommandLine); return;
    }
}

void EditorView::typeIntoCommandLine(char32_t character) {
    const int pcByte = pcByteOf(character);
    commandChanged(pcByte >= 0 && typeIntoCommand(session_.command, uint8_t(pcByte), session_.cursor.insertMode));
}

// Typing and deleting redraw the command line only; a refused key beeps.
void EditorView::commandChanged(bool changed) {
    if (changed) markForRepaint(REPAINT_COMMAND_LINE);
    else refuse();
    placeCommandCursor();
}

void EditorView::recallCommand(bool previous) {
    const std::string* text = previous ? recallPrevious(session_.history) : recallNext(session_.history);
    if (text == nullptr) {
        refuse();
        return;
    }
    setCommandText(session_.command, *text);
    markForRepaint(REPAINT_COMMAND_LINE);
    placeCommandCursor();
}

void EditorView::enterCommand() {
    // The text is kept for recall; running it (the "Command Unknown:" report) is not
    // part of this window yet.
    rememberCommand(session_.history, session_.command.text);
    setCommandText(session_.command, std::string());
    markForRepaint(REPAINT_COMMAND_LINE);
    placeCommandCursor();
}

}  // namespace qv
