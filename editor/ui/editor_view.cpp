// The editor's client area: layout, repaint flags, scroll bars and cursors; its painting
// is in editor_view_painting.cpp and its keyboard in editor_view_keys.cpp (see editor_view.h).
#include "editor/ui/editor_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qv {

namespace {

// Width in pixels of the bar cursor, drawn for insert mode, past the end or at an empty line.
constexpr int CURSOR_BAR_WIDTH = 2;

// The chosen font, or the system's fixed-pitch font when none is chosen.
QFont editorFont(const FontChoice& choice) {
    // Starts from the system's fixed-pitch font and overrides only what the choice sets: an empty
    // face keeps the system family, a size of 0 keeps its size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!choice.face.empty()) font.setFamily(QString::fromStdString(choice.face));
    if (choice.pixelSize > 0) font.setPixelSize(choice.pixelSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setKerning(false);
    return font;
}

}  // namespace

// The text cursor: a cell or a thin bar drawn over the grid by inverting it, so that
// moving it never asks the grid to repaint.
class TextCursorMark : public QWidget {
public:
    // Clicks pass through the mark to the view beneath, and the mark never takes the keyboard from
    // the view.
    explicit TextCursorMark(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // XOR with white inverts the pixels under the mark; painting it twice restores them, and
        // nothing else is drawn, so the grid stays visible.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(rect(), Qt::white);
    }
};

// The scroll bars, cursor mark and timer are children of the view, so Qt deletes them with it.
EditorView::EditorView(EditorSession& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      font_(editorFont(session.display.font)),
      verticalBar_(new QScrollBar(Qt::Vertical, this)),
      horizontalBar_(new QScrollBar(Qt::Horizontal, this)),
      cursorMark_(new TextCursorMark(this)),
      autoScroll_(new QTimer(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // the pointer's shape follows the area under it
    // While the timer runs, every 40 ms calls autoScrollStep.
    autoScroll_->setInterval(40);
    connect(autoScroll_, &QTimer::timeout, this, &EditorView::autoScrollStep);
    // The view paints every pixel of its areas itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    verticalBar_->setFocusPolicy(Qt::NoFocus);
    horizontalBar_->setFocusPolicy(Qt::NoFocus);
    cursorMark_->hide();
    // Only user actions on the bars reach the view; setBar's own changes are silenced by a signal
    // blocker.
    connect(verticalBar_, &QScrollBar::actionTriggered, this, &EditorView::verticalBarAction);
    connect(horizontalBar_, &QScrollBar::actionTriggered, this, &EditorView::horizontalBarAction);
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
    // Rows count from the top line of the page, and a line spans `rowsPerLine()` rows, so the
    // returned cell covers all of them.
    const long row = (line - long(session_.document->topLine)) * rowsPerLine();
    const long cell = column - session_.view.leftColumn;
    return QRect(layout_.text.x + int(cell) * layout_.cell.width, layout_.text.y + int(row) * layout_.cell.height,
                 layout_.cell.width, layout_.cell.height * rowsPerLine());
}

// ---- Layout and repaint requests ----

void EditorView::relayout() {
    // An input area the mode or the switches no longer offer gives the keyboard back.
    session_.focus = availableFocus(session_.focus, session_.display.mode, session_.display.lineNumbers);
    // The steps run in order: fitToScreen may lower the session's rows and columns before
    // layoutGrid computes the areas from them, and the fixed size is taken from the finished
    // layout.
    const CellSize cell = cellSize();
    const int barExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (const auto room = screenRoom()) fitToScreen(session_.display, cell, barExtent, *room);
    layout_ = layoutGrid(session_.display, cell, barExtent);
    verticalBar_->setGeometry(areaOf(layout_.verticalBar));
    horizontalBar_->setGeometry(areaOf(layout_.horizontalBar));
    setFixedSize(sizeHint());
    emit layoutChanged();
}

CellSize EditorView::cellSize() const {
    // Whole pixels that hold the widest advance: the painter puts each glyph on its cell.
    const QFontMetricsF metrics(font_);
    // The advance of 'M' rounded up to whole pixels, and at least 1 pixel each way so a font with
    // zero metrics still gives cells.
    return CellSize{std::max(int(std::ceil(metrics.horizontalAdvance(QLatin1Char('M')))), 1),
                    std::max(int(std::ceil(metrics.lineSpacing())), 1)};
}

std::optional<ScreenRoom> EditorView::screenRoom() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen there is no room to fit, and relayout keeps the dimensions as they
    // are.
    if (screen == nullptr) return std::nullopt;
    // The frame's title bar, menu bar and borders take their share of the screen.
    const int frameParts = 2 * QFontMetrics(QGuiApplication::font()).height() + 40;
    const QRect available = screen->availableGeometry();
    return ScreenRoom{available.width() - 16, available.height() - frameParts};
}

Dimensions EditorView::largestDimensions() const {
    const auto room = screenRoom();
    // Without a screen, the current rows and columns are the largest offered.
    if (!room) return {session_.display.rows, session_.display.columns};
    return qv::largestDimensions(session_.display, cellSize(), style()->pixelMetric(QStyle::PM_ScrollBarExtent), *room);
}

void EditorView::applyFont() {
    font_ = editorFont(session_.display.font);
    // A layout repaint runs relayout, which takes the new cell size from the new font.
    markForRepaint(REPAINT_LAYOUT);
    placeFocusCursor();
}

// Flags add up in `pendingRepaint_` until the paint; a layout request redraws the whole widget,
// any other the union of its areas. Every request is logged, even one whose area is empty.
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
    if (!area.isEmpty()) update(area);
}

namespace {

void setBar(QScrollBar* bar, const BarRange& range) {
    // QScrollBar takes int: long values are clamped to 0 through INT_MAX.
    const auto toInt = [](long value) { return int(std::clamp<long>(value, 0, INT_MAX)); };
    // Blocks the bar's signals so setting range and value does not report a change back to the
    // view.
    const QSignalBlocker block(bar);
    bar->setRange(toInt(range.minimum), toInt(range.maximum));
    bar->setPageStep(toInt(range.pageStep));
    bar->setValue(toInt(range.value));
}

}  // namespace

void EditorView::syncScrollBars(bool vertical, bool horizontal) {
    // Skipped while the document is loading or not ready, since the ranges read it.
    if (!session_.ready()) return;
    const Document& doc = *session_.document;
    if (vertical) setBar(verticalBar_, verticalBarRange(doc, pageOf(session_.display)));
    if (horizontal) setBar(horizontalBar_, horizontalBarRange(doc, session_.view, session_.display.columns));
}

void EditorView::showNewDocument(FocusArea focus) {
    session_.view.cursorLine = 1;
    session_.view.cursorColumn = 1;
    session_.view.leftColumn = 1;
    clearSelection(session_.view);
    // Only insert mode survives a new document; past-end, the preferred column and any pending hex
    // digit reset.
    session_.cursor = CursorModes{session_.cursor.insertMode, false, 1, HexEntry{}};
    // Line commands typed for the former document do not apply to this one.
    session_.focus = focus;
    session_.prefix = PrefixCursor{};
    session_.lineCommands = PendingLineCommands{};
    if (session_.ready()) scrollTop(document(), 1 - long(document().topLine), uint32_t(pageOf(session_.display)));
    markForRepaint(REPAINT_ALL);
    placeFocusCursor();
}

void EditorView::setHexView(bool hex) {
    // Unchanged, nothing is repainted.
    if (session_.display.hexView == hex) return;
    session_.display.hexView = hex;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    placeFocusCursor();
}

void EditorView::setWindowMode(WindowMode mode) {
    if (session_.display.mode == mode) return;
    session_.display.mode = mode;
    // Line-command mode starts scrolling by a page.
    if (mode == WindowMode::LineCommand) session_.display.scrollAmount = ScrollAmount::Page;
    // The mode decides whether a command line is shown, so the whole layout is recomputed.
    markForRepaint(REPAINT_LAYOUT);
    placeFocusCursor();
}

// ---- Cursors ----

void EditorView::placeFocusCursor() {
    // Each area places its own cursor; with no area the mark is only refreshed, which hides it.
    switch (session_.focus) {
    case FocusArea::Text: placeTextCursor(); return;
    case FocusArea::Prefix: placePrefixCursor(); return;
    case FocusArea::CommandLine: placeCommandCursor(); return;
    case FocusArea::None: updateCursorMark(); return;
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
    // Line and column are clamped before anything reads them; in overtype without past-end the
    // column may not pass the line's end, and an empty line still gives column 1.
    view.cursorLine = std::clamp<long>(view.cursorLine, 1, long(doc.lineCount()));
    const long length = cursorLineLength();
    if (!cursor.insertMode && !cursor.pastEnd && view.cursorColumn > length) view.cursorColumn = length;
    view.cursorColumn = std::max(view.cursorColumn, 1L);

    uint8_t repaint = 0;
    const long columns = session_.display.columns;
    // With 80 columns and leftColumn 1, cursor column 95 sets leftColumn to 16; either horizontal
    // scroll redraws the text and the ruler.
    if (view.cursorColumn < view.leftColumn) {
        view.leftColumn = view.cursorColumn;
        repaint |= REPAINT_TEXT | REPAINT_RULER;
    } else if (view.cursorColumn >= view.leftColumn + columns) {
        view.leftColumn = view.cursorColumn - columns + 1;
        repaint |= REPAINT_TEXT | REPAINT_RULER;
    }
    repaint |= bringLineIntoPage(view.cursorLine);
    if (repaint != 0) markForRepaint(repaint);
    // The mark is placed only after the scrolls above, since its cell depends on the top line and
    // left column.
    updateCursorMark();
    // The edit buffer follows the cursor line, and a half-typed hex digit is dropped whenever the
    // cursor is placed.
    loadEditBuffer(session_.buffer, doc, uint32_t(view.cursorLine));
    cursor.hex = HexEntry{};
}

void EditorView::goToLine(long line) {
    if (!session_.ready()) return;
    session_.view.cursorLine = std::clamp<long>(line, 1, long(document().lineCount()));
    // The found or chosen line becomes the top of the page, not merely a visible line.
    document().topLine = decltype(document().topLine)(session_.view.cursorLine);
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    placeTextCursor();
}

void EditorView::showSearchResult(bool changed) {
    if (!session_.ready()) return;
    session_.cursor.pastEnd = false;
    // Up and Down keep the found column afterwards.
    session_.cursor.preferredColumn = session_.view.cursorColumn;
    goToLine(session_.view.cursorLine);
    if (changed) emit stateChanged();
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
    // The prefix line is registered after clamping, so only a line of the document is registered.
    registerPrefixLine(session_.lineCommands, prefix.line);
    updateCursorMark();
}

void EditorView::placeCommandCursor() {
    // Repaints the command line only when keeping the column in view reports a change.
    if (keepCommandColumnInView(session_.command, commandTextCells())) markForRepaint(REPAINT_COMMAND_LINE);
    updateCursorMark();
}

void EditorView::updateCursorMark() {
    QRect cell;
    // The mark shows only while the view has the keyboard and the document is ready; otherwise the
    // cell stays empty and the mark is hidden.
    if (session_.ready() && hasFocus()) {
        switch (session_.focus) {
        case FocusArea::Text: cell = textCursorCell(); break;
        case FocusArea::Prefix: cell = prefixCellArea(); break;
        case FocusArea::CommandLine: cell = commandCellArea(); break;
        case FocusArea::None: break;
        }
    }
    if (cell.isEmpty()) {
        cursorMark_->hide();
        return;
    }
    // Geometry is set only when it differs, so an unchanged cursor does not move the widget.
    if (cursorMark_->geometry() != cell) cursorMark_->setGeometry(cell);
    cursorMark_->show();
}

void EditorView::removeCursorMark() { cursorMark_->hide(); }

// The text cursor's cell (a bar in insert mode, past the end or on an empty line);
// empty when it lies outside the page.
QRect EditorView::textCursorCell() const {
    const ViewState& view = session_.view;
    const long top = long(session_.document->topLine);
    // The line must lie on the page and the column between leftColumn and the last shown column.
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
    // Needs the line numbers shown, since the prefix cursor is drawn over them.
    if (!session_.display.lineNumbers || line < top || line >= top + pageOf(session_.display)) return QRect();
    const int cw = layout_.cell.width;
    // Half a cell in from the left edge, then one cell per prefix column; the row is the first of
    // the line's rows.
    return QRect(layout_.lineNumbers.x + cw / 2 + (session_.prefix.column - 1) * cw,
                 layout_.lineNumbers.y + int(line - top) * rowsPerLine() * layout_.cell.height, cw,
                 layout_.cell.height);
}

// The command-line cursor's cell after the prompt: a bar in insert mode or after the text.
QRect EditorView::commandCellArea() const {
    if (!showsCommandLine(session_.display)) return QRect();
    const CommandEntry& entry = session_.command;
    // Prompt cells, then the column less the scroll offset: prompt length 2, column 5 and offset 0
    // give cell 6.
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
    // With 80 columns, a prompt of 2 and 10 indicator cells: 80 - 2 - 10 - 1 = 67 cells; at least
    // 1 however narrow the window.
    return std::max(long(session_.display.columns) - prompt - indicatorCells(mode) - 1, 1L);
}

// Empty while the mark is hidden.
QRect EditorView::textCursorArea() const { return cursorMark_->isVisible() ? cursorMark_->geometry() : QRect(); }

void EditorView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The mark hides without keyboard focus, so it is shown again once the view regains focus.
    updateCursorMark();
}

}  // namespace qv
