// The editor's main window, its menus and the messages it passes on; see editor_window.h.
#include "editor/ui/editor_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include "editor/selection_edit.h"
#include "editor/ui/clipboard_commands.h"
#include "editor/ui/editor_messages.h"
#include "editor/ui/editor_view.h"
#include "editor/ui/saved_modes.h"
#include "pm/window_messages.h"
#include "platform/tone.h"

namespace qv {

namespace {

// Save Modes confirms itself with this tone.
constexpr int SAVED_HZ = 1500;
constexpr int SAVED_MS = 100;

}  // namespace

EditorWindow::EditorWindow(EditorSession& session, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      view_(new EditorView(session, this)),
      files_(session, *view_, this, [this] { documentChanged(); }) {
    setCentralWidget(view_);
    files_.setBinaryHandler([this] { showHexView(true); });
    buildMenus();
    connect(view_, &EditorView::layoutChanged, this, &EditorWindow::fitToView);
    auto* inbox = new WindowMessageInbox(
        [](WindowMessage& message) {
            const uint32_t number = message.number;
            if (number == SAVE_DONE || number == SAVE_FAILED || number == SAVE_CLOSE)
                postWindowMessage(SAVE_WINDOW_NAME, std::move(message));
        },
        this);
    registerWindow(MAIN_WINDOW_NAME, inbox);
    documentName_ = session.document->fileName;
    refreshTitle();
    fitToView();
    view_->setFocus();
    view_->showNewDocument();
}

void EditorWindow::buildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto handler) {
        QAction* action = menu->addAction(text);
        if (!keys.isEmpty()) action->setShortcut(keys);
        // Queued: a command that runs a modal window must not run inside the key event
        // that triggered it, or the same key press can trigger it once more.
        connect(action, &QAction::triggered, this, handler, Qt::QueuedConnection);
        return action;
    };
    information_ = add(fileMenu_, QStringLiteral("&Information"), QKeySequence(Qt::SHIFT | Qt::Key_F1),
                       [this] { files_.information(); });
    new_ = add(fileMenu_, QStringLiteral("&New"), {}, [this] { files_.newFile(); });
    open_ = add(fileMenu_, QStringLiteral("&Open"), {}, [this] { files_.openFile(); });
    importAppend_ = add(fileMenu_, QStringLiteral("Import A&ppend"), {}, [this] { files_.importFile(false); });
    importReplace_ = add(fileMenu_, QStringLiteral("Import &Replace"), {}, [this] { files_.importFile(true); });
    save_ = add(fileMenu_, QStringLiteral("&Save"), QKeySequence(Qt::Key_F2), [this] { files_.save(); });
    saveAs_ = add(fileMenu_, QStringLiteral("Save &as..."), {}, [this] { files_.saveAs(); });
    saveExit_ = add(fileMenu_, QStringLiteral("Save && E&xit"), QKeySequence(Qt::Key_F3), [this] {
        if (!files_.saveAndExit()) return;
        exitConfirmed_ = true;
        close();
    });
    add(fileMenu_, QStringLiteral("&Exit"), QKeySequence(Qt::Key_F4), [this] { close(); });
    // The items are enabled by the document's state while the menu is open; the
    // accelerators always reach their commands, which refuse with a beep.
    connect(fileMenu_, &QMenu::aboutToShow, this, &EditorWindow::enableFileItems);
    connect(fileMenu_, &QMenu::aboutToHide, this, [this] {
        for (QAction* action : fileMenu_->actions()) action->setEnabled(true);
    });

    editMenu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The keys shown after the tab are taken by the view, in every input area.
    undoLine_ = editMenu_->addAction(QStringLiteral("&Undo Line\tAlt+Backspace"));  // no undo yet
    cut_ = add(editMenu_, QStringLiteral("Cu&t\tShift+Delete"), {}, [this] { runCommand(CMD_CUT); });
    copy_ = add(editMenu_, QStringLiteral("&Copy\tCtrl+Insert"), {}, [this] { runCommand(CMD_COPY); });
    paste_ = add(editMenu_, QStringLiteral("&Paste\tShift+Insert"), {}, [this] { runCommand(CMD_PASTE); });
    delete_ = add(editMenu_, QStringLiteral("&Delete\tDelete"), {}, [this] { runCommand(CMD_DELETE); });
    undoLine_->setEnabled(false);
    connect(editMenu_, &QMenu::aboutToShow, this, &EditorWindow::enableEditItems);

    QMenu* mode = modeMenu_ = menuBar()->addMenu(QStringLiteral("&Mode"));
    textView_ = add(mode, QStringLiteral("&Text"), QKeySequence(Qt::Key_F9), [this] { showHexView(false); });
    hexView_ = add(mode, QStringLiteral("&Hex"), QKeySequence(Qt::ALT | Qt::Key_F9), [this] { showHexView(true); });
    textView_->setCheckable(true);
    hexView_->setCheckable(true);
    QMenu* translation = mode->addMenu(QStringLiteral("T&ranslation"));
    ascii_ = add(translation, QStringLiteral("&ASCII"), {}, [this] { setTranslation(Translation::Ascii); });
    ebcdic_ = add(translation, QStringLiteral("&EBCDIC"), {}, [this] { setTranslation(Translation::Ebcdic); });
    auto* translations = new QActionGroup(this);
    for (QAction* action : {ascii_, ebcdic_}) {
        action->setCheckable(true);
        translations->addAction(action);
    }
    textView_->setChecked(!session_.display.hexView);
    hexView_->setChecked(session_.display.hexView);
    ascii_->setChecked(session_.display.translation == Translation::Ascii);
    ebcdic_->setChecked(session_.display.translation == Translation::Ebcdic);
    lineNumbers_ = add(mode, QStringLiteral("Line &Numbers"), QKeySequence(Qt::ALT | Qt::Key_F7),
                       [this] { runCommand(CMD_LINE_NUMBERS); });
    mode->addSeparator();
    lineCommandMode_ = add(mode, QStringLiteral("&Line Commands"), {}, [this] { runCommand(CMD_LINE_COMMAND_MODE); });
    insertIndicatorMode_ =
        add(mode, QStringLiteral("Command L&ine"), {}, [this] { runCommand(CMD_INSERT_INDICATOR_MODE); });
    mode->addSeparator();
    add(mode, QStringLiteral("&Save Modes"), {}, [this] { runCommand(CMD_SAVE_MODES); });
    for (QAction* action : {lineNumbers_, lineCommandMode_, insertIndicatorMode_}) action->setCheckable(true);
    checkModeItems();
    connect(mode, &QMenu::aboutToShow, this, &EditorWindow::checkModeItems);
}

void EditorWindow::enableFileItems() {
    const bool ready = session_.ready();
    const Document& document = *session_.document;
    information_->setEnabled(ready);
    new_->setEnabled(!ready || !document.has(DocFlags::NoNew));
    open_->setEnabled(!ready || !document.has(DocFlags::NoOpen));
    importAppend_->setEnabled(ready && !document.has(DocFlags::NoOpen));
    importReplace_->setEnabled(ready && !document.has(DocFlags::NoOpen));
    save_->setEnabled(ready && !document.has(DocFlags::NoSave));
    saveExit_->setEnabled(ready && !document.has(DocFlags::NoSave));
    saveAs_->setEnabled(ready && !document.has(DocFlags::NoSaveAs));
}

void EditorWindow::enableEditItems() {
    const bool selected = session_.ready() && hasSelection(session_.view.selection);
    undoLine_->setEnabled(false);
    cut_->setEnabled(selected);
    copy_->setEnabled(selected);
    delete_->setEnabled(selected);
    paste_->setEnabled(session_.ready() && session_.focus == FocusArea::Text && clipboardHoldsText());
}

void EditorWindow::checkModeItems() {
    lineNumbers_->setChecked(session_.display.lineNumbers);
    lineCommandMode_->setChecked(session_.display.mode == WindowMode::LineCommand);
    insertIndicatorMode_->setChecked(session_.display.mode == WindowMode::InsertIndicator);
}

void EditorWindow::refreshTitle() { setWindowTitle(QString::fromStdString(qv::windowTitle(*session_.document))); }

void EditorWindow::documentChanged() {
    if (outcomes_ && session_.document->fileName != documentName_) outcomes_.reset();  // the pipe's document is gone
    documentName_ = session_.document->fileName;
    refreshTitle();
}

void EditorWindow::fitToView() {
    // The frame follows the grid: never sized by the user, kept on the screen.
    const QRect before = frameGeometry();
    setFixedSize(view_->sizeHint().width(), view_->sizeHint().height() + menuBar()->sizeHint().height());
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !isVisible()) return;
    const QRect available = screen->availableGeometry();
    QPoint corner = before.topLeft();
    const QRect after = frameGeometry();
    if (corner.x() + after.width() > available.right()) corner.setX(std::max(available.right() - after.width(), 0));
    if (corner.y() + after.height() > available.bottom()) corner.setY(std::max(available.bottom() - after.height(), 0));
    if (corner != before.topLeft()) move(corner);
}

void EditorWindow::showHexView(bool hex) {
    view_->setHexView(hex);
    textView_->setChecked(!hex);
    hexView_->setChecked(hex);
}

void EditorWindow::setTranslation(Translation translation) {
    session_.display.translation = translation;
    ascii_->setChecked(translation == Translation::Ascii);
    ebcdic_->setChecked(translation == Translation::Ebcdic);
    view_->markForRepaint(REPAINT_TEXT);
}

void EditorWindow::runCommand(int id) {
    const auto toggleMode = [this](WindowMode mode) {
        view_->setWindowMode(session_.display.mode == mode ? WindowMode::Plain : mode);
    };
    switch (id) {
    case CMD_LINE_COMMAND_MODE: toggleMode(WindowMode::LineCommand); break;
    case CMD_INSERT_INDICATOR_MODE: toggleMode(WindowMode::InsertIndicator); break;
    case CMD_LINE_NUMBERS:
        session_.display.lineNumbers = !session_.display.lineNumbers;
        view_->markForRepaint(REPAINT_LAYOUT);
        view_->placeFocusCursor();
        break;
    case CMD_SAVE_MODES:
        saveModes(session_.display);
        tone(SAVED_HZ, SAVED_MS);
        return;
    case CMD_CUT:
    case CMD_COPY:
    case CMD_PASTE:
    case CMD_DELETE: view_->runEditCommand(id); return;
    case CMD_SCROLL_UP:
    case CMD_SCROLL_DOWN:
    case CMD_SCROLL_UP_SELECTING:
    case CMD_SCROLL_DOWN_SELECTING:
        view_->scrollVertically(id == CMD_SCROLL_DOWN || id == CMD_SCROLL_DOWN_SELECTING,
                                id == CMD_SCROLL_UP_SELECTING || id == CMD_SCROLL_DOWN_SELECTING);
        return;
    case CMD_SCROLL_LEFT:
    case CMD_SCROLL_RIGHT: view_->scrollHorizontally(id == CMD_SCROLL_RIGHT); return;
    default: return;
    }
    checkModeItems();
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (!exitConfirmed_ && !files_.confirmExit()) {
        event->ignore();
        return;
    }
    exitConfirmed_ = true;
    event->accept();
}

}  // namespace qv
