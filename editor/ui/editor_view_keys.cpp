// The editor's keyboard: keys of the text area, the prefix area and the command line;
// and the scrolling that keys and the scroll bars do.
#include "editor/ui/editor_view.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <optional>

#include "editor/code_page.h"
#include "editor/pc_glyphs.h"
#include "editor/ui/undo_question.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "platform/tone.h"

namespace qv {

namespace {

constexpr int REFUSED_HZ = 60;
constexpr int REFUSED_MS = 100;

void refuse() { tone(REFUSED_HZ, REFUSED_MS); }

}  // namespace

// Returning false keeps Qt from spending Tab and Back-tab on moving the focus between widgets, so
// both keys reach keyPressEvent.
bool EditorView::focusNextPrevChild(bool) { return false; }  // Tab and Back-tab are the editor's keys

// Keys are swallowed without effect until the session is ready and while no input area has the
// focus. The order matters: Esc works in every area, then the scroll keys and the Edit keys are
// tried in all areas, and only then does the prefix area, the command line or the text area get
// the key.
void EditorView::keyPressEvent(QKeyEvent* event) {
    if (!session_.ready() || session_.focus == FocusArea::None) return;
    if (event->key() == Qt::Key_Escape) {
        escapeKey();
        return;
    }
    if (scrollKey(event)) return;
    if (editKey(event)) return;
    if (session_.focus == FocusArea::Prefix) {
        prefixKey(event);
        return;
    }
    if (session_.focus == FocusArea::CommandLine) {
        commandKey(event);
        return;
    }
    // In the text area Shift with a movement key extends the selection instead of clearing it.
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left: moveCursor(shift, &EditorView::moveLeft); return;
    case Qt::Key_Right: moveCursor(shift, &EditorView::moveRight); return;
    case Qt::Key_Up: moveCursor(shift, &EditorView::moveUp); return;
    case Qt::Key_Down: moveCursor(shift, &EditorView::moveDown); return;
    case Qt::Key_Home: moveCursor(shift, &EditorView::moveHome); return;
    case Qt::Key_End: moveCursor(shift, &EditorView::moveEnd); return;
    case Qt::Key_Tab: tabKey(true); return;
    case Qt::Key_Backtab: tabKey(false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: splitAtCursor(); return;
    case Qt::Key_Backspace: backspaceKey(); return;
    case Qt::Key_Delete: deleteKey(); return;
    case Qt::Key_Insert: swapInsertMode(); return;
    case Qt::Key_ScrollLock: showCurrentData(); return;
    // Keys that are not text-area commands are treated as typed text.
    default: typeKeyText(event, &EditorView::typeCharacter); return;
    }
}

// With Ctrl, Alt or Meta held, the key goes to QWidget's handler, which ignores it so the window
// can take it. A key may carry several characters; each one is typed in turn, and control
// characters below 0x20 and DEL (0x7F) are dropped.
void EditorView::typeKeyText(QKeyEvent* event, void (EditorView::*type)(char32_t)) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    for (const char32_t character : event->text().toUcs4())
        if (character >= 0x20 && character != 0x7F) (this->*type)(character);
}

// The selection is anchored at the cursor before the move and extended to the cursor after it,
// each with that moment's line length. A refused move beeps, but the cursor is still placed and
// the selection still extended. A plain move with no selection marks nothing for repaint; only
// starting, extending or clearing a selection repaints the text.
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

// Column 1 is the limit; the new column becomes the preferred one, so Up and Down return to it.
bool EditorView::moveLeft() {
    ViewState& view = session_.view;
    if (view.cursorColumn <= 1) return false;
    --view.cursorColumn;
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = view.cursorColumn;
    return true;
}

// The cursor may stand one column past the line's last byte, which sets pastEnd. For example, on a
// 5-byte line column 5 goes to 6 with pastEnd set, and at 6 the move is refused. On an empty line
// the cursor cannot leave column 1.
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
    // Insert mode allows one column past the end, overtype only the last byte. For example, with
    // preferred column 20 on an 8-byte line the cursor lands on 9 in insert mode and 8 in
    // overtype; an empty line in overtype gives limit 0, raised to 1. The preferred column itself
    // is kept for the next line.
    const long limit = cursorLineLength() + (session_.cursor.insertMode ? 1 : 0);
    session_.view.cursorColumn = std::max(std::min(session_.cursor.preferredColumn, limit), 1L);
    session_.cursor.pastEnd = false;
}

// Refused on the first line; the column comes from the preferred column.
bool EditorView::moveUp() {
    if (session_.view.cursorLine <= 1) return false;
    --session_.view.cursorLine;
    returnToPreferredColumn();
    return true;
}

// Refused on the document's last line.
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

// End puts the cursor after the last byte in insert mode and on it in overtype, never before
// column 1; it never refuses.
bool EditorView::moveEnd() {
    session_.view.cursorColumn = std::max(cursorLineLength() + (session_.cursor.insertMode ? 1 : 0), 1L);
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = session_.view.cursorColumn;
    return true;
}

// Page Down and Page Up of the text cursor by the scroll amount.
bool EditorView::pageDown() {
    // The text and line numbers are repainted only when the scroll is not refused. moveCursor, the
    // only caller, places the cursor afterwards.
    CursorModes& cursor = session_.cursor;
    if (scrollTextDown(document(), session_.view, scrollFrame(), cursor.preferredColumn, cursor.pastEnd) ==
        Scrolled::Refused)
        return false;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    return true;
}

bool EditorView::pageUp() {
    CursorModes& cursor = session_.cursor;
    if (scrollTextUp(document(), session_.view, scrollFrame(), cursor.preferredColumn, cursor.pastEnd) ==
        Scrolled::Refused)
        return false;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    return true;
}

// In the hex view a typed character is taken as a hex digit instead. Otherwise it is first
// converted to the byte the display's code page stores for it.
void EditorView::typeCharacter(char32_t character) {
    if (session_.display.hexView) {
        typeHexDigit(character);
        return;
    }
    const std::optional<uint8_t> byte = storedByte(codePageOf(session_.display), character);
    if (!byte) {
        refuse();  // the code page has no such character
        return;
    }
    ViewState& view = session_.view;
    CursorModes& cursor = session_.cursor;
    // The column before typing is the cell an overtype changes, so it is kept for the single-cell
    // repaint.
    const long column = view.cursorColumn;
    // Typing past the line's end inserts even in overtype, which appends the byte.
    if (!typeByte(session_.buffer, document(), view, *byte, cursor.insertMode || cursor.pastEnd)) {
        refuse();
        placeTextCursor();  // the line is unchanged: reload it
        return;
    }
    // After the line's last byte the cursor stands past the end, as Right puts it there,
    // so that the next byte is appended.
    cursor.pastEnd = view.cursorColumn > long(session_.buffer.length);
    cursor.preferredColumn = view.cursorColumn;
    // Inserting shifts the rest of the line, so the whole text is redrawn; overtyping changes one
    // cell only.
    if (cursor.insertMode) markForRepaint(REPAINT_TEXT);
    else markCellForRepaint(view.cursorLine, column);
    placeTextCursor();
    // Tells the window that the Modified flag may have changed.
    emit stateChanged();
}

// Characters outside ASCII reach the hex typing as '\0'. The history step wraps both the digit and
// the cursor's move: the column is advanced before the step goes out of scope, so Undo restores
// both together.
void EditorView::typeHexDigit(char32_t character) {
    ViewState& view = session_.view;
    CursorModes& cursor = session_.cursor;
    const long column = view.cursorColumn;
    const char typed = character < 0x80 ? char(character) : '\0';
    HexTyping result;
    {
        EditStep step(document(), &view, StepKind::Typing);  // the digit and the cursor's move
        result = qv::typeHexDigit(session_.buffer, cursor.hex, document(), uint32_t(column), typed, cursor.insertMode);
        if (result == HexTyping::SecondDigit) view.cursorColumn = column + 1;
    }
    switch (result) {
    case HexTyping::Refused:
    case HexTyping::NoMemory: refuse(); return;
    // In overtype the changed cell is redrawn and the cursor mark updated in place. The text
    // cursor is not placed again, since the cursor has not moved.
    case HexTyping::FirstDigit:
        // The cursor stays on the byte with its first digit pending (in overtype past the
        // end that byte has just been appended: the cursor now stands on it).
        if (cursor.insertMode) return;
        cursor.pastEnd = column > long(session_.buffer.length);
        markCellForRepaint(view.cursorLine, column);
        updateCursorMark();
        emit stateChanged();
        return;
    case HexTyping::SecondDigit: break;
    }
    // After the second digit the cursor has moved on one byte, and the same bookkeeping as in
    // typeCharacter follows.
    cursor.pastEnd = view.cursorColumn > long(session_.buffer.length);
    cursor.preferredColumn = view.cursorColumn;
    if (cursor.insertMode) markForRepaint(REPAINT_TEXT);
    else markCellForRepaint(view.cursorLine, column);
    placeTextCursor();
    emit stateChanged();
}

// Only the one cell's rectangle is logged and invalidated, while the text flag is still added to
// the pending flags, so an overtyped character redraws a single cell.
void EditorView::markCellForRepaint(long line, long column) {
    const QRect cell = cellArea(line, column);
    pendingRepaint_ |= REPAINT_TEXT;
    repaintLog_.push_back(RepaintRequest{REPAINT_TEXT, cell});
    update(cell);
}

// Refused and NoMemory beep; only Changed repaints and signals. For every result the preferred
// column follows the cursor and the text cursor is placed, which scrolls it into view and reloads
// its line.
void EditorView::finishLineEdit(LineEdit result, uint8_t repaint) {
    if (result == LineEdit::Refused || result == LineEdit::NoMemory) refuse();
    if (result == LineEdit::Changed) {
        markForRepaint(repaint);
        emit stateChanged();
    }
    session_.cursor.preferredColumn = session_.view.cursorColumn;
    placeTextCursor();
}

// The text is repainted only when a selection was actually cleared.
void EditorView::dropSelection() {
    if (!session_.view.selection.active()) return;
    clearSelection(session_.view);
    markForRepaint(REPAINT_TEXT);
}

// Enter drops any selection rather than replacing it. pastEnd is cleared only when the line was
// really split.
void EditorView::splitAtCursor() {
    dropSelection();
    const LineEdit result = splitLine(document(), session_.view, editing());
    if (result == LineEdit::Changed) session_.cursor.pastEnd = false;
    finishLineEdit(result, REPAINT_TEXT | REPAINT_LINE_NUMBERS);
}

// pastEnd tells the deletion that the cursor stands beyond the line's last byte.
void EditorView::deleteKey() {
    dropSelection();
    finishLineEdit(deleteAtCursor(document(), session_.view, session_.cursor.pastEnd),
                   REPAINT_TEXT | REPAINT_LINE_NUMBERS);
}

// pastEnd is cleared only when Backspace moved the cursor to another line. The ruler is repainted
// as well as the text and line numbers.
void EditorView::backspaceKey() {
    dropSelection();
    const long lineBefore = session_.view.cursorLine;
    const LineEdit result = backspaceAtCursor(document(), session_.view);
    if (session_.view.cursorLine != lineBefore) session_.cursor.pastEnd = false;
    finishLineEdit(result, REPAINT_TEXT | REPAINT_RULER | REPAINT_LINE_NUMBERS);
}

// Tab leaves any selection in place, and it clears pastEnd whatever the result.
void EditorView::tabKey(bool forward) {
    const LineEdit result = forward ? tabForward(document(), session_.view, editing(), session_.display.tabWidth)
                                    : tabBackward(document(), session_.view, editing(), session_.display.tabWidth);
    session_.cursor.pastEnd = false;
    finishLineEdit(result, REPAINT_TEXT);
}

// Swapping can be refused while hex entry is in progress, depending on canSwapInsertMode. The
// indicator field is redrawn only in the window mode that shows it. The focus area's cursor is
// placed again, so the text area and the command line both follow the new mode.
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

// Scroll Lock shows the cursor line's length, the cursor line and column, the top line and the
// left column.
void EditorView::showCurrentData() {
    const QString text = QString::asprintf("L=%ld\nR=%ld C=%ld\ntVr=%ld lVc=%ld", cursorLineLength(),
                                           session_.view.cursorLine, session_.view.cursorColumn,
                                           long(session_.document->topLine), session_.view.leftColumn);
    showMessageBox(text, QStringLiteral("CurrData:"), MB_OK | MB_MOVEABLE, this);
}

// ---- Scrolling ----

namespace {

// The step a scroll-bar action asks for; none for an action that moves nothing.
std::optional<BarStep> barStepOf(int action) {
    // Jumps to either end and dragging the slider all become a Position step, which takes the
    // slider's position. Any other action gives no step.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return BarStep::LineBack;
    case QAbstractSlider::SliderSingleStepAdd: return BarStep::LineForward;
    case QAbstractSlider::SliderPageStepSub: return BarStep::PageBack;
    case QAbstractSlider::SliderPageStepAdd: return BarStep::PageForward;
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
    case QAbstractSlider::SliderMove: return BarStep::Position;
    default: return std::nullopt;
    }
}

// Keeps a line or column number inside the int range QScrollBar takes: negative values give 0,
// values past INT_MAX give INT_MAX.
int barPosition(long value) { return int(std::clamp<long>(value, 0, INT_MAX)); }

}  // namespace

// Bundles what the scrolling functions need: the page's rows, the columns, the keyboard scroll
// amount of the current mode, and the insert mode.
ScrollFrame EditorView::scrollFrame() const {
    const DisplaySettings& display = session_.display;
    return ScrollFrame{pageOf(display), display.columns, keyboardScrollAmount(display.mode, display.scrollAmount),
                       session_.cursor.insertMode};
}

// Tried before any area's own keys, so Page Up/Down, F7, F8, F10 and F11 scroll from the prefix
// area and the command line too. With Ctrl, Alt or Meta held the key is left for editKey and the
// window.
bool EditorView::scrollKey(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_F7: scrollVertically(false, shift); return true;
    case Qt::Key_PageDown:
    case Qt::Key_F8: scrollVertically(true, shift); return true;
    case Qt::Key_F10:
    case Qt::Key_F11:
        if (!shift) scrollHorizontally(event->key() == Qt::Key_F11);  // Shift+F10 and Shift+F11 do nothing
        return true;
    default: return false;
    }
}

// With the prefix area focused, its line moves instead of the text cursor, and the prefix cursor
// is placed even after a refusal. Otherwise the text cursor pages. Because placing the text cursor
// shows it, the command line's cursor must be placed again when that area has the focus.
void EditorView::scrollVertically(bool down, bool extend) {
    if (!session_.ready()) return;
    if (session_.focus == FocusArea::Prefix) {
        const ScrollFrame frame = scrollFrame();
        const Scrolled result = down ? scrollPrefixDown(document(), session_.prefix, session_.lineCommands, frame)
                                     : scrollPrefixUp(document(), session_.prefix, session_.lineCommands, frame);
        if (result == Scrolled::Refused) refuse();
        else markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
        placePrefixCursor();
        return;
    }
    moveCursor(extend, down ? &EditorView::pageDown : &EditorView::pageUp);
    if (session_.focus != FocusArea::Text) placeFocusCursor();
}

// A horizontal scroll is never refused here. It always repaints the text and ruler, and any
// selection is cleared first.
void EditorView::scrollHorizontally(bool right) {
    if (!session_.ready()) return;
    dropSelection();
    if (right) scrollTextRight(document(), session_.view, scrollFrame(), session_.cursor.pastEnd);
    else scrollTextLeft(session_.view, scrollFrame(), session_.cursor.pastEnd);
    markForRepaint(REPAINT_TEXT | REPAINT_RULER);
    placeFocusCursor();
}

// The amount is always stored, but the indicator showing it is redrawn only in line-command mode.
void EditorView::setScrollAmount(ScrollAmount amount) {
    session_.display.scrollAmount = amount;
    if (session_.display.mode == WindowMode::LineCommand) markForRepaint(REPAINT_COMMAND_LINE);
}

// Actions with no step and a session that is not ready are ignored. The cursor mark is removed
// before the step and stays hidden until the cursor is placed again. A refused step beeps, a move
// repaints, and any other result leaves the view as it is.
void EditorView::verticalBarAction(int action) {
    const std::optional<BarStep> step = barStepOf(action);
    if (!session_.ready() || !step) return;
    removeCursorMark();
    const Scrolled result =
        stepVerticalBar(document(), pageOf(session_.display), *step, verticalBar_->sliderPosition());
    if (result == Scrolled::Refused) refuse();
    if (result == Scrolled::Moved) markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    // The bar shows where the step put the top line, not where it would have gone itself.
    verticalBar_->setSliderPosition(barPosition(long(document().topLine)));
}

// Same pattern as the vertical bar. The horizontal step may change the view's left column, to
// which the slider is then set.
void EditorView::horizontalBarAction(int action) {
    const std::optional<BarStep> step = barStepOf(action);
    if (!session_.ready() || !step) return;
    removeCursorMark();
    const Scrolled result = stepHorizontalBar(document(), session_.view, session_.display.columns, *step,
                                              horizontalBar_->sliderPosition());
    if (result == Scrolled::Refused) refuse();
    if (result == Scrolled::Moved) markForRepaint(REPAINT_TEXT | REPAINT_RULER);
    horizontalBar_->setSliderPosition(barPosition(session_.view.leftColumn));
}

// ---- Esc, the prefix area and the command line ----

void EditorView::escapeKey() {
    // Leaving insert mode takes precedence, and the focus stays where it is. Entering the prefix
    // area puts its cursor on the text cursor's line at column 1; entering the command line puts
    // its cursor at the end of its text.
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

// The hex entry state is reset, so a pending first digit is not carried into the new area.
void EditorView::enterFocusArea(FocusArea area) {
    session_.focus = area;
    session_.cursor.hex = HexEntry{};
    placeFocusCursor();
}

// Left and Right stay on the same line, so only the cursor mark is updated. Up and Down go through
// placePrefixCursor, which scrolls the line into the page and gives it an entry; Down stops at the
// document's line count. Every move places the cursor even when refused.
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
    case Qt::Key_Return:
    case Qt::Key_Enter: runPendingLineCommands(); return;
    default: typeKeyText(event, &EditorView::typeIntoPrefixArea); return;
    }
}

// The prefix area is redrawn under the line-number flag.
void EditorView::typeIntoPrefixArea(char32_t character) {
    const int pcByte = pcByteOf(character);
    if (pcByte < 0 || !typeIntoPrefix(session_.lineCommands, session_.prefix, char(pcByte))) {
        refuse();  // no such character, or ten line commands are pending already
        return;
    }
    markForRepaint(REPAINT_LINE_NUMBERS);
    updateCursorMark();
}

// Up and Down recall the command history; Insert swaps the same insert mode the text area uses.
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

// The command line takes the characters the code page stores, as the text does.
void EditorView::typeIntoCommandLine(char32_t character) {
    // Because of the short-circuit, a character the code page cannot store never reaches the
    // command text and only beeps.
    commandChanged(storedByte(codePageOf(session_.display), character) &&
                   typeIntoCommand(session_.command, character, session_.cursor.insertMode));
}

// Typing and deleting redraw the command line only; a refused key beeps.
void EditorView::commandChanged(bool changed) {
    if (changed) markForRepaint(REPAINT_COMMAND_LINE);
    else refuse();
    placeCommandCursor();
}

// A null result means there is no further command in that direction: the key beeps and the line
// stays as it was.
void EditorView::recallCommand(bool previous) {
    const std::u32string* text = previous ? recallPrevious(session_.history) : recallNext(session_.history);
    if (text == nullptr) {
        refuse();
        return;
    }
    setCommandText(session_.command, *text);
    markForRepaint(REPAINT_COMMAND_LINE);
    placeCommandCursor();
}

// The focus is switched before the recall, which places the command-line cursor when there is a
// command to show.
void EditorView::recallIntoCommandLine(bool previous) {
    if (!session_.ready() || session_.display.mode != WindowMode::LineCommand) return;
    session_.focus = FocusArea::CommandLine;
    recallCommand(previous);
}

// The text is copied before the line is cleared, so it can still be remembered and parsed. The
// emptied command line is redrawn before the command runs, which may open message boxes.
void EditorView::enterCommand() {
    const std::u32string text = session_.command.text;
    rememberCommand(session_.history, text);
    setCommandText(session_.command, std::u32string());
    markForRepaint(REPAINT_COMMAND_LINE);
    placeCommandCursor();
    runLineCommand(parseEditorCommand(text), text);
}

// Unknown commands show their text. The window's commands are forwarded and do nothing without a
// handler. RESET empties the pending line commands and works even when the session is not ready.
void EditorView::runLineCommand(const EditorCommand& command, const std::u32string& text) {
    switch (command.kind) {
    case CommandKind::Unknown:
        showMessageBox(QString::fromStdU32String(text), QStringLiteral("Command Unknown:"), MB_OK | MB_MOVEABLE, this);
        return;
    case CommandKind::Save:
    case CommandKind::File:
    case CommandKind::Quit:
    case CommandKind::Hex:
    case CommandKind::Text:
        if (windowCommand_) windowCommand_(command.kind);
        return;
    case CommandKind::Reset:
        session_.lineCommands = PendingLineCommands{};
        session_.prefix.column = 1;
        markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
        return;
    default: break;
    }
    // Document commands need a ready session; without one the command only beeps.
    if (!session_.ready()) {
        refuse();
        return;
    }
    const std::string status =
        runDocumentCommand(command, document(), session_.view, codePageOf(session_.display),
                           uint32_t(pageOf(session_.display)), askToChangeWithoutUndo(this, QStringLiteral("Command:")));
    // After a document command the cursor's column becomes the preferred one. The text cursor is
    // placed first, scrolling it into view and reloading its line, and then the cursor of the
    // focus area is shown.
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = session_.view.cursorColumn;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    placeTextCursor();
    placeFocusCursor();
    // Only CHANGE signals, since it is the command handled here that can modify the document.
    if (command.kind == CommandKind::Change) emit stateChanged();
    // A non-empty status from the command is shown in a box, read as Latin-1.
    if (!status.empty())
        showMessageBox(QString::fromLatin1(status.data(), qsizetype(status.size())), QStringLiteral("Command:"),
                       MB_OK | MB_MOVEABLE, this);
}

}  // namespace qv
