// The system clipboard's two forms, the Edit commands, their keys and the running of
// the pending line commands; see clipboard_commands.h.
#include "editor/ui/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include "editor/line_commands.h"
#include "editor/selection_edit.h"
#include "editor/ui/editor_view.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "platform/tone.h"

namespace qv {

namespace {

// The beep sounded when an Edit command is refused.
constexpr int REFUSED_HZ = 60;
constexpr int REFUSED_MS = 100;

QString pasteRefusal(PasteResult result) {
    switch (result) {
    case PasteResult::TooLong: return QStringLiteral("The clipboard's text would make a line longer than the editor holds.");
    case PasteResult::TooManyLines: return QStringLiteral("The clipboard's text would make more lines than the editor holds.");
    // The default covers NoMemory. The callers pass only refusals.
    default: return QStringLiteral("There is not enough memory to paste the clipboard's text.");
    }
}

}  // namespace

// Publishes two forms: the text as shown through the code page, and the raw bytes under
// RAW_CLIP_MIME_TYPE. Without a clipboard nothing happens.
void putOnClipboard(const ClipContent& content, const CodePage& page) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return;
    auto* data = new QMimeData;
    data->setText(QString::fromStdU32String(clipDisplayText(content, page)));
    const std::vector<uint8_t> raw = encodeRawClip(content);
    data->setData(QString::fromLatin1(RAW_CLIP_MIME_TYPE),
                  QByteArray(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size())));
    // The clipboard takes ownership of `data`.
    clipboard->setMimeData(data);
}

std::optional<ClipContent> clipboardContent(const CodePage& page) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr) return std::nullopt;
    const QString rawType = QString::fromLatin1(RAW_CLIP_MIME_TYPE);
    // The raw form is preferred. If it fails to decode, the text form is used.
    if (data->hasFormat(rawType)) {
        const QByteArray raw = data->data(rawType);
        std::optional<ClipContent> content =
            decodeRawClip(reinterpret_cast<const uint8_t*>(raw.constData()), size_t(raw.size()));
        if (content) return content;
    }
    if (!data->hasText()) return std::nullopt;
    return clipFromText(data->text().toStdU32String(), page);
}

bool clipboardHoldsText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    // Either form counts, without being decoded.
    return data != nullptr && (data->hasText() || data->hasFormat(QString::fromLatin1(RAW_CLIP_MIME_TYPE)));
}

// ---- The Edit commands on the view ----

bool EditorView::editKey(QKeyEvent* event) {
    const int key = event->key();
    // Only these four modifiers are compared, so other flags such as the keypad flag do not spoil
    // the equality tests below.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier && (key == Qt::Key_Z || key == Qt::Key_Y)) {
        runEditCommand(key == Qt::Key_Z ? CMD_UNDO : CMD_REDO);
        return true;
    }
    // Other keys go back to the caller as unhandled.
    if (key != Qt::Key_Backspace && key != Qt::Key_Delete && key != Qt::Key_Insert) return false;
    if (modifiers == Qt::NoModifier) {
        // Delete with a selection in the text area removes the selection.
        if (key != Qt::Key_Delete || session_.focus != FocusArea::Text || !hasSelection(session_.view.selection))
            return false;
        runEditCommand(CMD_DELETE);
        return true;
    }
    // Any modified Backspace, Delete or Insert is consumed, even when it runs nothing.
    if (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier) runEditCommand(CMD_CUT);
    else if (key == Qt::Key_Insert && modifiers == Qt::ControlModifier) runEditCommand(CMD_COPY);
    else if (key == Qt::Key_Insert && modifiers == Qt::ShiftModifier) runEditCommand(CMD_PASTE);
    else if (key == Qt::Key_Backspace && modifiers == Qt::AltModifier) runEditCommand(CMD_UNDO);
    // Ctrl+Backspace and the other combinations do nothing.
    return true;
}

void EditorView::runEditCommand(int command) {
    if (!session_.ready()) return;
    const bool selected = hasSelection(session_.view.selection);
    switch (command) {
    case CMD_COPY:
        if (selected) putOnClipboard(copyRange(document(), orderedSelection(session_.view.selection)),
                                     codePageOf(session_.display));
        return;
    case CMD_CUT:
        if (!selected) return;
        // The copy must come first: the delete clears the selection.
        putOnClipboard(copyRange(document(), orderedSelection(session_.view.selection)), codePageOf(session_.display));
        deleteSelectedRange();
        return;
    case CMD_DELETE:
        if (selected) deleteSelectedRange();
        else if (session_.focus == FocusArea::Text) deleteKey();
        return;
    case CMD_PASTE: pasteClipboard(); return;
    case CMD_UNDO:
    case CMD_REDO: stepThroughHistory(command == CMD_REDO); return;
    default: return;
    }
}

void EditorView::stepThroughHistory(bool forward) {
    EditHistory& history = document().history;
    // Beeps when there is nothing to undo or redo, and changes nothing.
    if (!(forward ? history.canRedo() : history.canUndo())) {
        tone(REFUSED_HZ, REFUSED_MS);
        return;
    }
    // A step that fails (the pool ran out) has changed part of the document: show it too.
    if (!(forward ? history.redo(document(), session_.view) : history.undo(document(), session_.view)))
        tone(REFUSED_HZ, REFUSED_MS);
    CursorModes& cursor = session_.cursor;
    // After the step, pending hex entry is dropped, pastEnd is recomputed from the cursor against
    // its line's length, and the preferred column follows the cursor.
    cursor.hex = HexEntry{};
    cursor.pastEnd = session_.view.cursorColumn > long(lengthOfLine(document(), session_.view.cursorLine));
    cursor.preferredColumn = session_.view.cursorColumn;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS | REPAINT_RULER);
    placeTextCursor();
    if (session_.focus != FocusArea::Text) placeFocusCursor();
    emit stateChanged();
}

void EditorView::deleteSelectedRange() {
    if (!deleteRange(document(), session_.view, orderedSelection(session_.view.selection), session_.cursor.insertMode))
        tone(REFUSED_HZ, REFUSED_MS);
    finishClipboardEdit();
}

void EditorView::pasteClipboard() {
    // Paste works only in the text area.
    if (session_.focus != FocusArea::Text) {
        tone(REFUSED_HZ, REFUSED_MS);
        return;
    }
    const bool insertMode = session_.cursor.insertMode;
    // The clipboard is read before the step opens. Reaching the end of the inner block closes the
    // step before any message box.
    const std::optional<ClipContent> content = clipboardContent(codePageOf(session_.display));
    PasteResult result = PasteResult::Pasted;
    {
        EditStep step(document(), &session_.view);  // the selection replaced and the paste: one step
        // A refused delete of the selection beeps and skips the paste. Without readable content,
        // the selection is still deleted, and no box appears.
        if (hasSelection(session_.view.selection) &&
            !deleteRange(document(), session_.view, orderedSelection(session_.view.selection), insertMode)) {
            tone(REFUSED_HZ, REFUSED_MS);
        } else if (content) {
            result = pasteContent(document(), session_.view, *content, insertMode);
        }
    }
    if (result != PasteResult::Pasted)
        showMessageBox(pasteRefusal(result), QStringLiteral("Paste:"), MB_OK | MB_ICONHAND | MB_MOVEABLE, this);
    finishClipboardEdit();
}

void EditorView::finishClipboardEdit() {
    // Shared ending of delete, cut and paste: no selection, cursor not past the end, and the
    // preferred column set to the cursor.
    clearSelection(session_.view);
    session_.cursor.pastEnd = false;
    session_.cursor.preferredColumn = session_.view.cursorColumn;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    placeTextCursor();
    emit stateChanged();
}

// ---- The prefix area's Enter ----

void EditorView::runPendingLineCommands() {
    const LineCommandRun run = runLineCommands(document(), session_.view, session_.lineCommands);
    if (run.outcome == LineCommandOutcome::Invalid) {
        // The table stays as typed, for the user to correct.
        showMessageBox(QStringLiteral("Error!  Invalid Line Command(s)"), QStringLiteral("Line Command(s):"),
                       MB_OK | MB_MOVEABLE, this);
        return;
    }
    // Copied lines reach the clipboard even when the run also reports a refusal.
    if (run.copied) putOnClipboard(*run.copied, codePageOf(session_.display));
    if (run.outcome == LineCommandOutcome::TooLong || run.outcome == LineCommandOutcome::NoMemory)
        showMessageBox(pasteRefusal(run.outcome == LineCommandOutcome::TooLong ? PasteResult::TooLong
                                                                                : PasteResult::NoMemory),
                       QStringLiteral("Line Command(s):"), MB_OK | MB_ICONHAND | MB_MOVEABLE, this);
    // After any valid run the table is cleared and the prefix cursor returns to column 1.
    session_.lineCommands = PendingLineCommands{};
    session_.prefix.column = 1;
    markForRepaint(REPAINT_TEXT | REPAINT_LINE_NUMBERS);
    placePrefixCursor();
    // stateChanged is emitted only when something was pending.
    if (run.outcome != LineCommandOutcome::NothingPending) emit stateChanged();
}

}  // namespace qv
