// The editor's mouse: pointer shapes over the areas, button 1 clicks and drag selection
// with automatic scrolling every 40 ms while the pointer is outside the window, the
// clicks on the command line, the indicator field and the line numbers, and the markers
// button 2 holds (see editor_view.h).
#include "editor/ui/editor_view.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

#include "editor/ui/pointer_shapes.h"

namespace qv {

namespace {

// Clamps each coordinate into the area's inclusive pixel range. QRect::right() is left + width -
// 1, so with x 10 and width 100 a pointer at x 150 becomes 109, which is still a pixel inside the
// area.
QPoint clampedInto(const QRect& area, QPoint point) {
    return QPoint(std::clamp(point.x(), area.left(), area.right()), std::clamp(point.y(), area.top(), area.bottom()));
}

}  // namespace

// Gives an empty rectangle when the mode has no indicator cells or the command line is hidden, so
// contains() is false for every point. The field is the indicator's cells wide and ends half a
// cell before the command line's right edge. With 8-pixel cells and 3 cells it is 24 wide at
// area.right() - 28. It is one pixel shorter than the line so the outline drawn around it stays
// inside the line.
QRect EditorView::indicatorField() const {
    const WindowMode mode = session_.display.mode;
    const std::string indicator = commandIndicator(mode, session_.display.scrollAmount, session_.cursor.insertMode);
    // A blank indicator (overtype) still has its field: a click there swaps the mode.
    const int cells = indicator.empty() ? indicatorCells(mode) : int(indicator.size());
    if (cells == 0 || !showsCommandLine(session_.display)) return QRect();
    const QRect area = areaOf(layout_.commandLine);
    const int width = cells * layout_.cell.width;
    return QRect(area.right() - width - layout_.cell.width / 2, area.y(), width, area.height() - 1);
}

// Starts after the prompt's cells and spans commandTextCells() cells. When the command line is
// hidden it is empty, so clicks there fall through to the other areas.
QRect EditorView::commandTextArea() const {
    if (!showsCommandLine(session_.display)) return QRect();
    const QRect area = areaOf(layout_.commandLine);
    const int prompt = int(commandPrompt(session_.display.mode).size()) * layout_.cell.width;
    return QRect(area.x() + prompt, area.y(), int(commandTextCells()) * layout_.cell.width, area.height());
}

// Rows above the text count as row 0. Dividing by rowsPerLine() maps both rows of a two-row line
// to one line. With text at y 40, 16-pixel rows and y 90, the row is 3, which gives top + 1 at two
// rows per line. The result may pass the last line, so callers clamp it or check it.
long EditorView::lineUnder(QPoint point) const {
    const int row = std::max(point.y() - layout_.text.y, 0) / layout_.cell.height;
    return long(session_.document->topLine) + row / rowsPerLine();
}

// The left half of the first cell gives column 0, before the first character, only when columnZero
// is set. Otherwise the column is leftColumn plus whole cells: with 8-pixel cells, dx 20 and
// leftColumn 1 this gives column 3.
EditorView::PointerCell EditorView::cellUnder(QPoint point, bool columnZero) const {
    const Document& doc = *session_.document;
    const long line = std::clamp(lineUnder(point), 1L, long(doc.lineCount()));
    const int dx = point.x() - layout_.text.x;
    if (columnZero && dx < layout_.cell.width / 2) return PointerCell{line, 0};
    const long column = session_.view.leftColumn + std::max(dx, 0) / layout_.cell.width;
    // Beyond the line's end the cell stands for the line break: the next line's column 0.
    if (column > long(lengthOfLine(doc, line))) return PointerCell{line + 1, 0};
    return PointerCell{line, column};
}

// Dragging is tested first, so the I-beam stays even while a drag passes over other areas or
// leaves the window.
void EditorView::showPointerShape(QPoint point) {
    const DisplaySettings& display = session_.display;
    QCursor shape(Qt::ArrowCursor);
    if (dragging_ || areaOf(layout_.text).contains(point) || commandTextArea().contains(point))
        shape = QCursor(Qt::IBeamCursor);
    else if (indicatorField().contains(point)) shape = programPointer(ProgramPointer::Indicator);
    else if (display.lineNumbers && areaOf(layout_.lineNumbers).contains(point))
        shape = programPointer(display.mode == WindowMode::LineCommand ? ProgramPointer::Prefix : ProgramPointer::Numbers);
    else if (display.columnsRuler && areaOf(layout_.ruler).contains(point)) shape = programPointer(ProgramPointer::Numbers);
    // Every pixmap pointer reports Qt::BitmapCursor, so two of them cannot be told apart by shape;
    // such a pointer is always set again.
    if (cursor().shape() != shape.shape() || shape.shape() == Qt::BitmapCursor) setCursor(shape);
}

// Button 2 goes to the markers, and buttons other than 1 go to QWidget. Button 1 starts a drag
// only inside the text area and once the session is ready.
void EditorView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        pressButton2(point);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    removeCursorMark();
    if (!session_.ready() || !areaOf(layout_.text).contains(point)) return;
    const PointerCell anchor = cellUnder(point, true);
    // End -1 leaves the selection with an anchor only; selectedColumns() reports nothing until
    // followDrag() gives it an end.
    session_.view.selection = Selection{anchor.line, anchor.column, -1, -1};
    dragging_ = true;
    lastPointer_ = point;
    // The timer calls autoScrollStep() while the drag lasts; release stops it.
    autoScroll_->start();
    markForRepaint(REPAINT_TEXT);
}

void EditorView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    showPointerShape(point);
    if (!dragging_) return;
    // The latest position is kept so timer steps, which get no event, scroll toward it.
    lastPointer_ = point;
    followDrag();
}

// The selection end follows the pointer, held inside the text area.
void EditorView::followDrag() {
    // Clamping maps a pointer outside the text onto the nearest edge cell. Column 0 is allowed
    // only in insert mode. When the end cell is unchanged the method returns early, so moves
    // within one cell cause no repaint.
    const PointerCell end = cellUnder(clampedInto(areaOf(layout_.text), lastPointer_), session_.cursor.insertMode);
    Selection& selection = session_.view.selection;
    if (selection.endLine == end.line && selection.endColumn == end.column) return;
    selection.endLine = end.line;
    selection.endColumn = end.column;
    markForRepaint(REPAINT_TEXT);
}

// The timer stops itself once the drag has ended or the session is not ready. Nothing scrolls
// while the pointer is inside the top-level window's frame.
void EditorView::autoScrollStep() {
    if (!dragging_ || !session_.ready()) {
        autoScroll_->stop();
        return;
    }
    if (window()->frameGeometry().contains(mapToGlobal(lastPointer_))) return;
    Document& doc = document();
    const QRect text = areaOf(layout_.text);
    const long page = pageOf(session_.display);
    const long columns = session_.display.columns;
    const long top = long(doc.topLine);
    Scrolled result = Scrolled::Stayed;
    uint8_t repaint = REPAINT_TEXT | REPAINT_LINE_NUMBERS;
    // Vertical scrolling wins over horizontal. It moves forward only while lines remain below the
    // page: with top 10, a 20-line page and 30 lines, 29 < 30 scrolls, but at top 11 it stops.
    if (lastPointer_.y() > text.bottom() && top + page - 1 < long(doc.lineCount()))
        result = stepVerticalBar(doc, page, BarStep::LineForward, 0);
    else if (lastPointer_.y() < text.top() && top > 1) result = stepVerticalBar(doc, page, BarStep::LineBack, 0);
    else {
        // Horizontal steps move the ruler instead of the line numbers.
        repaint = REPAINT_TEXT | REPAINT_RULER;
        const long left = session_.view.leftColumn;
        // longestLength > left + columns means some line reaches past the right edge: with left 1,
        // 80 columns and longest 100, it scrolls.
        if (lastPointer_.x() < text.left() && left > 1)
            result = stepHorizontalBar(doc, session_.view, columns, BarStep::LineBack, 0);
        else if (lastPointer_.x() > text.right() && long(doc.longestLength) > left + columns)
            result = stepHorizontalBar(doc, session_.view, columns, BarStep::LineForward, 0);
    }
    // Only a step that really scrolled repaints and moves the selection end onto the newly shown
    // row or column under the clamped pointer.
    if (result != Scrolled::Moved) return;
    markForRepaint(repaint);
    followDrag();
}

void EditorView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        releaseButton2();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    autoScroll_->stop();
    // Read before clearing, because the click handlers need to know whether this release ends a
    // drag.
    const bool wasDragging = dragging_;
    dragging_ = false;
    // Focus is reset before the click handlers, so a click on the command line or the line numbers
    // can set it again.
    if (session_.focus == FocusArea::Prefix || session_.focus == FocusArea::CommandLine) session_.focus = FocusArea::Text;
    removeCursorMark();
    if (!session_.ready()) return;
    if (areaOf(layout_.text).contains(point)) clickText(point, wasDragging);
    else {
        // A drag released outside the text keeps the end its last followDrag() set and is only
        // settled here.
        if (wasDragging) endSelection();
        clickOutsideText(point);
    }
    // Runs after the handlers have decided where the focus is.
    placeFocusCursor();
    window()->activateWindow();
}

// A selection whose end is its anchor is a click: it is dropped.
void EditorView::endSelection() {
    Selection& selection = session_.view.selection;
    if (selection.endLine == selection.anchorLine && selection.endColumn == selection.anchorColumn)
        clearSelection(session_.view);
    // Repaints whether the selection was kept or dropped.
    markForRepaint(REPAINT_TEXT);
}

// A point below the last line puts the cursor at the end of the last line.
void EditorView::clickText(QPoint point, bool wasDragging) {
    const Document& doc = document();
    const long lines = long(doc.lineCount());
    long line = lineUnder(point);
    long column = session_.view.leftColumn + (point.x() - layout_.text.x) / layout_.cell.width;
    if (line > lines) {
        line = lines;
        column = long(lengthOfLine(doc, line));
    }
    if (wasDragging) {
        // The final end comes from the release point and may be column 0, before the first
        // character.
        const PointerCell end = cellUnder(point, true);
        session_.view.selection.endLine = end.line;
        session_.view.selection.endColumn = end.column;
        endSelection();
    }
    ViewState& view = session_.view;
    view.cursorLine = line;
    // columnWithinLine() fits the column to the line's length for the current insert mode.
    view.cursorColumn = columnWithinLine(column, lengthOfLine(doc, line), session_.cursor.insertMode);
    // The preferred column, past-end flag and hex entry start over from the clicked column.
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = view.cursorColumn;
    session_.cursor.hex = HexEntry{};
    session_.focus = FocusArea::Text;
}

void EditorView::clickOutsideText(QPoint point) {
    const DisplaySettings& display = session_.display;
    if (commandTextArea().contains(point)) {
        CommandEntry& entry = session_.command;
        // Cells count from the start of the command text; offset is how far the entry is scrolled,
        // and +1 makes the column 1-based.
        const long cell = (point.x() - commandTextArea().x()) / layout_.cell.width;
        // In insert mode the column may sit one past the last character. With offset 5 and cell 2
        // the column is 8. Text of 6 characters in overtype caps it at 6, and empty text still
        // gives 1.
        const long last = long(entry.text.size()) + (session_.cursor.insertMode ? 1 : 0);
        entry.column = std::clamp(cell + entry.offset + 1, 1L, std::max(last, 1L));
        session_.focus = FocusArea::CommandLine;
    } else if (indicatorField().contains(point)) {
        // In line-command mode each click cycles Page → Half → Cursor → Page. In insert-indicator
        // mode it swaps insert and overtype. Other modes ignore the click.
        if (display.mode == WindowMode::LineCommand) {
            const ScrollAmount next = display.scrollAmount == ScrollAmount::Page   ? ScrollAmount::Half
                                      : display.scrollAmount == ScrollAmount::Half ? ScrollAmount::Cursor
                                                                                   : ScrollAmount::Page;
            setScrollAmount(next);
        } else if (display.mode == WindowMode::InsertIndicator) {
            swapInsertMode();
        }
    } else if (display.mode == WindowMode::LineCommand && display.lineNumbers &&
               areaOf(layout_.lineNumbers).contains(point)) {
        // The prefix cursor goes to the clicked line, capped at the last line, at column 1.
        session_.prefix = PrefixCursor{std::min(lineUnder(point), long(document().lineCount())), 1};
        session_.focus = FocusArea::Prefix;
    }
}

// One press sets at most one marker, tried in this order: line number, ruler column, peeked hex
// line. Each marker stays until button 2 is released.
void EditorView::pressButton2(QPoint point) {
    if (!session_.ready()) return;
    const DisplaySettings& display = session_.display;
    const long line = lineUnder(point);
    if (display.lineNumbers && areaOf(layout_.lineNumbers).contains(point) && line <= long(document().lineCount())) {
        markedLine_ = line;
        markForRepaint(REPAINT_LINE_NUMBERS | REPAINT_TEXT);
    } else if (display.columnsRuler && areaOf(layout_.ruler).contains(point)) {
        // The ruler column under the pointer, counted from leftColumn.
        markedColumn_ = session_.view.leftColumn + (point.x() - layout_.ruler.x) / layout_.cell.width;
        markForRepaint(REPAINT_RULER | REPAINT_TEXT);
    } else if (display.hexView && areaOf(layout_.text).contains(point) && line <= long(document().lineCount())) {
        peekedLine_ = line;
        markForRepaint(REPAINT_TEXT);
    }
}

void EditorView::releaseButton2() {
    uint8_t repaint = 0;
    // -1 means no marker. Only areas where a marker was set are repainted, and nothing is
    // repainted when none was set.
    if (markedLine_ != -1) repaint |= REPAINT_LINE_NUMBERS | REPAINT_TEXT;
    if (markedColumn_ != -1) repaint |= REPAINT_RULER | REPAINT_TEXT;
    if (peekedLine_ != -1) repaint |= REPAINT_TEXT;
    markedLine_ = markedColumn_ = peekedLine_ = -1;
    if (repaint != 0) markForRepaint(repaint);
}

}  // namespace qv
