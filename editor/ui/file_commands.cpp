// The File menu's commands; see file_commands.h.
#include "editor/ui/file_commands.h"

#include <QFileDialog>

#include "editor/document_file.h"
#include "editor/ui/editor_view.h"
#include "editor/ui/file_format_dialog.h"
#include "editor/ui/progress_windows.h"
#include "editor/ui/undo_question.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "platform/tone.h"

namespace qv {

namespace {

// refuse is the low tone for a command that is not allowed; warn sounds just before a question
// about losing changes.
void refuse() { tone(60, 100); }
void warn() { tone(160, 100); }

// Returns an empty string when the dialog is cancelled or nothing is chosen, and every caller
// treats that as a cancel. Saving accepts any name, while opening requires an existing file.
QString systemFileDialog(QWidget* parent, const QString& title, const QString& start, bool saving) {
    QFileDialog dialog(parent, title, start);
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (title.startsWith(QStringLiteral("Import"))) dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Import"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

// Returns true only for the Yes button; any icon flag is added to the Yes/No buttons and the
// moveable style.
bool askYesNo(QWidget* parent, const QString& text, const QString& title, uint32_t icon = 0) {
    return showMessageBox(text, title, MB_YESNO | icon | MB_MOVEABLE, parent) == MBID_YES;
}

}  // namespace

FileCommands::FileCommands(EditorSession& session, EditorView& view, QWidget* window,
                           std::function<void()> onDocumentChanged)
    : session_(session),
      view_(view),
      window_(window),
      onDocumentChanged_(std::move(onDocumentChanged)),
      chooseFile_(systemFileDialog) {}

// The load window runs with an empty binary handler, and the keyboard is then given back to the
// editor window.
void FileCommands::information() {
    if (!session_.ready()) {
        refuse();
        return;
    }
    runLoadWindow(session_, {}, window_);
    window_->activateWindow();
}

// True when the document is modified and can still be written by at least one route. For example,
// Modified with only NoSave set gives true, because Save As remains.
bool FileCommands::canKeepChanges() {
    const Document& doc = document();
    return doc.has(DocFlags::Modified) && !(doc.has(DocFlags::NoSave) && doc.has(DocFlags::NoSaveAs));
}

bool FileCommands::saveOrSaveAs(bool checkFixedAbsolute) {
    return document().has(DocFlags::NoSave) ? saveAs() : save(checkFixedAbsolute);
}

// True means the caller may go on: the document is unchanged, the user declined to save, or the
// save succeeded. False results only from a save that failed or was cancelled.
bool FileCommands::offerSave(const QString& title) {
    if (!canKeepChanges()) return true;
    warn();
    if (!askYesNo(window_, QStringLiteral("Save Changes First?"), title)) return true;
    return saveOrSaveAs(true);
}

// The old document is closed before the new one takes its place, and documentReady stays false
// until loading or creation completes.
void FileCommands::replaceDocument(std::unique_ptr<Document> candidate) {
    closeDocument(document());
    session_.view.documentReady = false;
    session_.document = std::move(candidate);
}

void FileCommands::newFile() {
    if (document().has(DocFlags::NoNew)) {
        refuse();
        return;
    }
    if (!offerSave(QStringLiteral("New File..."))) return;
    auto candidate = std::make_unique<Document>(POOL_SIZE_NEW);
    // The untitled name is given back if the format dialog is cancelled, so that it can be used
    // again.
    candidate->fileName = takeUntitledName();
    RecordFormat format = candidate->format;
    if (!editRecordFormat(window_, candidate->fileName, format)) {
        refuse();
        giveBackUntitledName();
        return;
    }
    candidate->format = format;
    replaceDocument(std::move(candidate));
    // A failed creation only beeps; the new document has already replaced the old one.
    if (!createEmpty(document(), session_.view)) refuse();
    onDocumentChanged_();
    view_.showNewDocument();
}

void FileCommands::openFile() {
    if (document().has(DocFlags::NoOpen)) {
        refuse();
        return;
    }
    if (!offerSave(QStringLiteral("Open File..."))) return;
    const QString path = chooseFile_(window_, QStringLiteral("Open"), QString::fromStdString(document().fileName), false);
    if (path.isEmpty()) return;
    const std::string name = path.toStdString();
    auto candidate = std::make_unique<Document>(poolSizeForName(name));
    candidate->fileName = name;
    RecordFormat format = candidate->format;
    if (!editRecordFormat(window_, name, format)) {
        refuse();
        return;
    }
    candidate->format = format;
    replaceDocument(std::move(candidate));
    // No input area has the keyboard until the user clicks into the text area.
    view_.showNewDocument(FocusArea::None);  // nothing to show while loading
    // The view is cleared before loading and shown again after it, and input focus is left with no
    // area until the user clicks.
    runLoadWindow(session_, onBinary_, window_);
    window_->activateWindow();
    onDocumentChanged_();
    view_.showNewDocument(FocusArea::None);
}

void FileCommands::importFile(bool replace) {
    if (document().has(DocFlags::NoOpen)) {
        refuse();
        return;
    }
    // The NoOpen refusal is checked first; a document that is not ready then returns without a
    // tone.
    if (!session_.ready()) return;
    const QString path =
        chooseFile_(window_, replace ? QStringLiteral("Import Replace") : QStringLiteral("Import Append"),
                    QStringLiteral("*"), false);
    if (path.isEmpty()) return;
    const LoadReport report = qv::importFile(document(), session_.view, path.toStdString(), replace,
                                             askToChangeWithoutUndo(window_, QStringLiteral("Import Replace")));
    // A declined import is silent, a file that could not be opened gives a low tone, and any other
    // result gives a short high tone.
    if (report.result == LoadResult::Declined) return;
    if (report.result == LoadResult::NotOpened) {
        tone(300, 100);
        return;
    }
    tone(2500, 50);
    onDocumentChanged_();
    // Replacing the content resets the view as for a new document; appending keeps the current
    // position.
    if (replace) view_.showNewDocument();
    view_.markForRepaint(REPAINT_ALL);
    view_.placeFocusCursor();
}

bool FileCommands::save(bool checkFixedAbsolute) {
    if (document().has(DocFlags::NoSave)) {
        refuse();
        return false;
    }
    if (!session_.ready()) return false;
    // This check is skipped when checkFixedAbsolute is false, as in Save & Exit and on the exit
    // question.
    if (checkFixedAbsolute && document().format.fixed && document().format.absolute &&
        hasWrongLengthLines(document())) {
        warn();
        const QString warning = QStringLiteral(
            "This file has a Fixed-Absolute format,\nand one or more lines is the\nWRONG length. Saving now will\n"
            "cause data truncation and/or padding!\n\nProceed with Save anyway?");
        if (!askYesNo(window_, warning, QStringLiteral("Saving..."), MB_ICONEXCLAMATION)) return false;
    }
    // Modified is cleared only by a save that succeeded, so that a failed one still
    // asks before the changes could be lost; undo and redo set it again when they
    // leave the state saved.
    const bool saved = runSaveWindow(session_, window_);
    window_->activateWindow();  // the keyboard returns to the editor
    if (saved) document().history.markSaved(document());
    onDocumentChanged_();
    return saved;
}

bool FileCommands::saveAs() {
    if (document().has(DocFlags::NoSaveAs)) {
        refuse();
        return false;
    }
    if (!session_.ready()) return false;
    const QString path =
        chooseFile_(window_, QStringLiteral("Save as"), QString::fromStdString(document().fileName), true);
    if (path.isEmpty()) return false;
    // The old file's handle is released before the document takes the new name.
    document().handle.reset();
    document().fileName = path.toStdString();
    RecordFormat format = document().format;
    // A cancelled format dialog keeps the old format, and the save still goes ahead.
    if (editRecordFormat(window_, document().fileName, format)) document().format = format;
    const bool saved = runSaveWindow(session_, window_);
    if (saved) document().history.markSaved(document());
    window_->activateWindow();
    onDocumentChanged_();
    return saved;
}

bool FileCommands::saveAndExit() {
    if (document().has(DocFlags::NoSave)) {
        refuse();
        return false;
    }
    // With no document ready, there is nothing to save, so the caller may exit.
    if (!session_.ready()) return true;
    return save(false);
}

bool FileCommands::confirmExit() {
    if (!session_.ready() || !canKeepChanges()) return true;
    warn();
    if (!askYesNo(window_, QStringLiteral("File has changed! Save changes?"), QStringLiteral("Exiting..."))) return true;
    // A save that failed or was cancelled keeps the window open, so the changes are not
    // lost unasked.
    return saveOrSaveAs(false);
}

}  // namespace qv
