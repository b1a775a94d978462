// The editor window's client area: a grid of character cells in a fixed-pitch font that
// shows the session's document (text or hex view, line numbers, column ruler, command
// line), the cursor of the input area that has the focus (text area, prefix area or
// command line) and the two scroll bars, and takes the keyboard. It reads and
// changes the session only; file commands and menus belong to the window around it.
#pragma once
#include <QFont>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor_commands.h"
#include "editor/line_edit.h"
#include "editor/scrolling.h"
#include "editor/ui/editor_session.h"
#include "editor/ui/grid_layout.h"

class QScrollBar;
class QTimer;

namespace qv {

class TextCursorMark;

class EditorView : public QWidget {
    Q_OBJECT
public:
    EditorView(EditorSession& session, QWidget* parent = nullptr);

    // One request to repaint: the flags set and the area invalidated. Kept so that tests
    // can see that typing in overtype redraws one cell and moving the cursor nothing.
    struct RepaintRequest {
        uint8_t flags;
        QRect area;
    };
    const std::vector<RepaintRequest>& repaintLog() const { return repaintLog_; }
    void clearRepaintLog() { repaintLog_.clear(); }

    // Sets repaint flags and invalidates their areas; REPAINT_LAYOUT recomputes the
    // metrics, fits rows and columns to the screen and resizes the view at once.
    void markForRepaint(uint8_t flags);
    // Makes the cursor visible (scrolling the page when needed), shows it and loads its
    // line into the edit buffer.
    void placeTextCursor();
    // After a new or loaded document: cursor, top line and left column at 1, all
    // repainted; `focus` takes the keyboard (None after File Open: until a click).
    void showNewDocument(FocusArea focus = FocusArea::Text);
    // Text or hex view.
    void setHexView(bool hex);
    // Switches the mode: the window is laid out again, and an input area the new mode
    // does not offer gives the keyboard back to the text area. Line-command mode starts
    // with the scroll amount "PAGE ".
    void setWindowMode(WindowMode mode);
    // Goto: the cursor moves to the line (kept inside the document), which becomes the top
    // line; the text is repainted.
    void goToLine(long line);
    // After a Find or Replace of the dialog: the cursor line becomes the top line, the
    // text is repainted and the text cursor placed; `changed` tells the window that the
    // document's Modified flag may have changed.
    void showSearchResult(bool changed);
    // Places the cursor of the input area that has the focus.
    void placeFocusCursor();
    // The prefix cursor: scrolls its line into the page and gives the line an entry in
    // the pending line commands.
    void placePrefixCursor();
    // The command-line cursor: moves the text's offset to keep it inside the row.
    void placeCommandCursor();
    // The Edit commands (clipboard_commands.h ids): Undo and Redo step through the
    // document's history; Cut, Copy and Delete act on the selection (Delete without one
    // deletes at the cursor); Paste inserts the clipboard at the text cursor, replacing
    // the selection (one step of the history).
    void runEditCommand(int command);
    // Page Up/Down, F7/F8 (commands 501/502, with Shift 507/508): scroll up or down by the
    // scroll amount; with `extend` the selection end follows the cursor, without it the
    // selection is cleared. With the prefix area focused its line moves instead.
    void scrollVertically(bool down, bool extend);
    // F10/F11 (commands 503/504): scroll left or right; the selection is cleared.
    void scrollHorizontally(bool right);
    // F12 / Alt+F12 (commands 505/506): in line-command mode the command line takes the
    // keyboard and shows the previous / next command; elsewhere nothing.
    void recallIntoCommandLine(bool previous);
    // The scroll amount of line-command mode, shown in the indicator field.
    void setScrollAmount(ScrollAmount amount);
    // Runs the command-line commands that act on the window (SAVE, FILE, QUIT, HEX,
    // TEXT); the window sets it. The view itself runs the document commands and RESET.
    void setWindowCommandHandler(std::function<void(CommandKind)> handler) { windowCommand_ = std::move(handler); }

    const GridLayout& gridLayout() const { return layout_; }
    QSize sizeHint() const override;
    // Where the cursor of the focus area is drawn (view coordinates); empty while hidden.
    QRect textCursorArea() const;
    const QFont& cellFont() const { return font_; }
    // The markers button 2 holds while it is down (-1 when not shown): the marked line
    // (line numbers), the marked column (ruler) and the line peeked at in the hex view.
    long markedLine() const { return markedLine_; }
    long markedColumn() const { return markedColumn_; }
    long peekedLine() const { return peekedLine_; }
    // True from button 1 down in the text area until button 1 up.
    bool dragging() const { return dragging_; }
    // Takes the session's font choice and lays the window out again.
    void applyFont();
    // The largest rows and columns that fit on the screen with the current font and switches.
    Dimensions largestDimensions() const;

signals:
    // The view's size changed after a layout; the window fits itself around it.
    void layoutChanged();
    // The document's Modified flag or the insert mode changed.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Button 1 selects and places the cursors, button 2 holds a marker; the pointer's
    // shape follows the area under it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    Document& document() { return *session_.document; }
    CursorEditing editing() const;
    long cursorLineLength() const;
    int rowsPerLine() const { return session_.display.hexView ? 2 : 1; }
    QRect areaOf(const PixelRect& rect) const;
    QRect cellArea(long line, long column) const;
    void relayout();
    CellSize cellSize() const;
    // The room the client area may take on the screen; none without a screen.
    std::optional<ScreenRoom> screenRoom() const;
    uint8_t bringLineIntoPage(long line);
    QRect textCursorCell() const;
    QRect prefixCellArea() const;
    QRect commandCellArea() const;
    long commandTextCells() const;
    // Ranges and positions of the scroll bars, set after a paint that drew the areas
    // they follow.
    void syncScrollBars(bool vertical, bool horizontal);
    ScrollFrame scrollFrame() const;
    // Steps of the scroll bars (QAbstractSlider::SliderAction); the cursor is removed
    // until it is placed again.
    void verticalBarAction(int action);
    void horizontalBarAction(int action);
    void updateCursorMark();
    // Hides the cursor of the focus area until it is placed again.
    void removeCursorMark();

    void paintText(QPainter& painter, const QRect& dirty);
    void paintTextLine(QPainter& painter, int row, long lineNumber);
    void paintHexLine(QPainter& painter, int row, long lineNumber);
    void paintLineNumbers(QPainter& painter);
    void paintRuler(QPainter& painter);
    void paintCommandLine(QPainter& painter);
    void drawRun(QPainter& painter, int x, int y, const QString& text, bool inverted);
    // The columns of line `lineNumber` inside the selection, inclusive; false for none.
    bool selectedColumns(long lineNumber, long& from, long& to) const;

    // Keyboard actions of the text area. Moves return false when refused (a beep).
    void moveCursor(bool extendSelection, bool (EditorView::*move)());
    bool moveLeft();
    bool moveRight();
    bool moveUp();
    bool moveDown();
    bool moveHome();
    bool moveEnd();
    bool pageUp();
    bool pageDown();
    // Page Up/Down, F7, F8, F10 and F11 in every input area; false for other keys.
    bool scrollKey(QKeyEvent* event);
    void returnToPreferredColumn();
    // Passes the key's printable characters to `type` one by one; keys with Ctrl, Alt or
    // Meta go on to the window instead.
    void typeKeyText(QKeyEvent* event, void (EditorView::*type)(char32_t));
    void typeCharacter(char32_t character);
    void typeHexDigit(char32_t character);
    void markCellForRepaint(long line, long column);
    void dropSelection();
    void splitAtCursor();
    void deleteKey();
    void backspaceKey();
    void tabKey(bool forward);
    void swapInsertMode();
    void showCurrentData();
    void finishLineEdit(LineEdit result, uint8_t repaint);
    // Shift+Delete, Ctrl+Insert, Shift+Insert, Alt+Backspace and Ctrl+Z (Undo), Ctrl+Y
    // (Redo), and Delete over a selection run the Edit commands; other modified
    // Backspace, Delete and Insert keys do nothing. False for the keys the input areas
    // take themselves.
    bool editKey(QKeyEvent* event);
    // Undo (or Redo, `forward`): the cursor and selection come back with the text; a
    // beep when there is nothing to undo or redo.
    void stepThroughHistory(bool forward);
    void deleteSelectedRange();
    void pasteClipboard();
    void finishClipboardEdit();
    // Enter in the prefix area: runs the pending line commands and empties the table
    // (an invalid table is reported and kept).
    void runPendingLineCommands();

    // Esc, and the keys of the prefix area and the command line.
    void escapeKey();
    void enterFocusArea(FocusArea area);
    void prefixKey(QKeyEvent* event);
    void commandKey(QKeyEvent* event);
    void typeIntoPrefixArea(char32_t character);
    void typeIntoCommandLine(char32_t character);
    void commandChanged(bool changed);
    void recallCommand(bool previous);
    void enterCommand();
    // Runs a parsed command-line command; unknown ones are reported.
    void runLineCommand(const EditorCommand& command, const std::u32string& text);

    // Mouse (editor_view_mouse.cpp). A cell under the pointer: column 0 stands before
    // the line's first byte (left half of the leftmost cell, when `columnZero`) and
    // beyond a line's end the next line's column 0.
    struct PointerCell {
        long line;
        long column;
    };
    PointerCell cellUnder(QPoint point, bool columnZero) const;
    long lineUnder(QPoint point) const;
    QRect indicatorField() const;
    QRect commandTextArea() const;
    void showPointerShape(QPoint point);
    void followDrag();
    // Every 40 ms while dragging with the pointer outside the window: one line or
    // column towards the pointer.
    void autoScrollStep();
    void endSelection();
    void clickText(QPoint point, bool wasDragging);
    void clickOutsideText(QPoint point);
    void pressButton2(QPoint point);
    void releaseButton2();
    void paintMarkers(QPainter& painter);

    EditorSession& session_;
    QFont font_;
    GridLayout layout_;
    QScrollBar* verticalBar_;
    QScrollBar* horizontalBar_;
    TextCursorMark* cursorMark_;
    std::vector<RepaintRequest> repaintLog_;
    uint8_t pendingRepaint_ = REPAINT_ALL;
    QTimer* autoScroll_;
    bool dragging_ = false;
    QPoint lastPointer_;
    long markedLine_ = -1;
    long markedColumn_ = -1;
    long peekedLine_ = -1;
    std::function<void(CommandKind)> windowCommand_;
};

}  // namespace qv
