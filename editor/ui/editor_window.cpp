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
#include "editor/ui/option_dialogs.h"
#include "editor/ui/saved_modes.h"
#include "editor/ui/saved_options.h"
#include "pm/help_window.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "pm/window_messages.h"
#include "platform/tone.h"

namespace qv {

namespace {

// Goto refuses a line number below 1 with this tone.
constexpr int GOTO_REFUSED_HZ = 300;
constexpr int GOTO_REFUSED_MS = 150;
// A code page the system's converter lacks is refused as a key is.
constexpr int REFUSED_HZ = 60;
constexpr int REFUSED_MS = 100;

// A menu label (with its mnemonic) and the index that is added to a group's item base to form the
// item's command id. For example, Blue in the Foreground group gets FOREGROUND_ITEM_BASE + 1, and
// Gray gets FOREGROUND_ITEM_BASE + 15.
struct ColourName {
    const char* text;
    int index;
};
constexpr ColourName COLOUR_NAMES[] = {{"&White", -2}, {"&Black", -1}, {"B&lue", 1},   {"&Red", 2},    {"&Pink", 3},
                                       {"&Green", 4},  {"&Cyan", 5},   {"&Yellow", 6}, {"Br&own", 14}, {"Gr&ay", 15}};
// One row per colour submenu: its label, which colour of the display it edits, the base for its
// colour item ids and the id of its Dark item. buildOptionsMenu, checkColourItems and
// chooseColourItem all walk this table, so the ids they use stay consistent.
constexpr struct {
    const char* text;
    ColourGroup group;
    int itemBase;
    int darkItem;
} COLOUR_GROUPS[] = {{"&Foreground", ColourGroup::Foreground, FOREGROUND_ITEM_BASE, FOREGROUND_DARK_ITEM},
                     {"&Background", ColourGroup::Background, BACKGROUND_ITEM_BASE, BACKGROUND_DARK_ITEM},
                     {"F&ill", ColourGroup::Fill, FILL_ITEM_BASE, FILL_DARK_ITEM}};

// Save Modes and Save Options confirm themselves with this tone.
constexpr int SAVED_HZ = 1500;
constexpr int SAVED_MS = 100;

}  // namespace

// view_ is created before files_ because files_ is given *view_. The initializer order follows the
// member order declared in the header, where view_ comes first.
EditorWindow::EditorWindow(EditorSession& session, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      view_(new EditorView(session, this)),
      files_(session, *view_, this, [this] { documentChanged(); }) {
    setCentralWidget(view_);
    // When FileCommands calls this handler, it switches both the view and the Mode menu's Text/Hex
    // checks to hex.
    files_.setBinaryHandler([this] { showHexView(true); });
    // Queued, as the menu commands are: the command line's Enter key event ends first.
    view_->setWindowCommandHandler([this](CommandKind kind) {
        QMetaObject::invokeMethod(this, [this, kind] { runWindowCommand(kind); }, Qt::QueuedConnection);
    });
    // The menus must exist before fitToView runs, because the frame height includes the menu bar's
    // height.
    buildMenus();
    addHelpKey(this, QString::fromLatin1(EDITOR_HELP_PAGE));
    // Each layout change of the view resizes the frame, so the window's size always follows the
    // grid.
    connect(view_, &EditorView::layoutChanged, this, &EditorWindow::fitToView);
    // Of the messages posted to the main window, only the three save outcomes are kept; they are
    // moved on to the save window, and every other message is dropped.
    auto* inbox = new WindowMessageInbox(
        [](WindowMessage& message) {
            const uint32_t number = message.number;
            if (number == SAVE_DONE || number == SAVE_FAILED || number == SAVE_CLOSE)
                postWindowMessage(SAVE_WINDOW_NAME, std::move(message));
        },
        this);
    // Messages posted under MAIN_WINDOW_NAME reach the inbox above.
    registerWindow(MAIN_WINDOW_NAME, inbox);
    // The name is recorded here so that documentChanged can later tell when another document has
    // replaced this one.
    documentName_ = session.document->fileName;
    refreshTitle();
    // At this point the window is not yet visible, so fitToView only fixes the size and does not
    // move the frame.
    fitToView();
    view_->setFocus();
    view_->showNewDocument();
}

void EditorWindow::buildMenus() {
    fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
    // A menu item is added with an optional shortcut; an empty key sequence leaves it without one.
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
    // Save & Exit goes through the same path as the command line's FILE command: the window closes
    // only after a successful save, and without asking a second time.
    saveExit_ = add(fileMenu_, QStringLiteral("Save && E&xit"), QKeySequence(Qt::Key_F3),
                    [this] { runWindowCommand(CommandKind::File); });
    // close() passes through closeEvent, which asks about unsaved changes unless the exit was
    // already confirmed.
    add(fileMenu_, QStringLiteral("&Exit"), QKeySequence(Qt::Key_F4), [this] { close(); });
    // F12 and Alt+F12 recall commands into the command line; they have no menu item.
    for (const auto& [keys, id] : {std::pair{QKeySequence(Qt::Key_F12), CMD_RECALL_PREVIOUS},
                                   std::pair{QKeySequence(Qt::ALT | Qt::Key_F12), CMD_RECALL_NEXT}}) {
        auto* recall = new QAction(this);
        recall->setShortcut(keys);
        connect(recall, &QAction::triggered, this, [this, id] { runCommand(id); });
        addAction(recall);
    }
    // The items are enabled by the document's state while the menu is open; the
    // accelerators always reach their commands, which refuse with a beep.
    connect(fileMenu_, &QMenu::aboutToShow, this, &EditorWindow::enableFileItems);
    connect(fileMenu_, &QMenu::aboutToHide, this, [this] {
        for (QAction* action : fileMenu_->actions()) action->setEnabled(true);
    });

    editMenu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The keys shown after the tab are taken by the view, in every input area.
    undo_ = add(editMenu_, QStringLiteral("&Undo\tAlt+Backspace"), {}, [this] { runCommand(CMD_UNDO); });
    redo_ = add(editMenu_, QStringLiteral("&Redo\tCtrl+Y"), {}, [this] { runCommand(CMD_REDO); });
    cut_ = add(editMenu_, QStringLiteral("Cu&t\tShift+Delete"), {}, [this] { runCommand(CMD_CUT); });
    copy_ = add(editMenu_, QStringLiteral("&Copy\tCtrl+Insert"), {}, [this] { runCommand(CMD_COPY); });
    paste_ = add(editMenu_, QStringLiteral("&Paste\tShift+Insert"), {}, [this] { runCommand(CMD_PASTE); });
    delete_ = add(editMenu_, QStringLiteral("&Delete\tDelete"), {}, [this] { runCommand(CMD_DELETE); });
    connect(editMenu_, &QMenu::aboutToShow, this, &EditorWindow::enableEditItems);

    // Text and Hex are checkable but are not in an action group; showHexView sets both checks
    // together.
    QMenu* mode = modeMenu_ = menuBar()->addMenu(QStringLiteral("&Mode"));
    textView_ = add(mode, QStringLiteral("&Text"), QKeySequence(Qt::Key_F9), [this] { showHexView(false); });
    hexView_ = add(mode, QStringLiteral("&Hex"), QKeySequence(Qt::ALT | Qt::Key_F9), [this] { showHexView(true); });
    textView_->setCheckable(true);
    hexView_->setCheckable(true);
    QMenu* translation = mode->addMenu(QStringLiteral("T&ranslation"));
    ascii_ = add(translation, QStringLiteral("&ASCII"), {}, [this] { setTranslation(Translation::Ascii); });
    ebcdic_ = add(translation, QStringLiteral("&EBCDIC"), {}, [this] { setTranslation(Translation::Ebcdic); });
    // The action group makes ASCII and EBCDIC mutually exclusive.
    auto* translations = new QActionGroup(this);
    for (QAction* action : {ascii_, ebcdic_}) {
        action->setCheckable(true);
        translations->addAction(action);
    }
    translation->addSeparator();
    QMenu* codePages = translation->addMenu(QStringLiteral("EBCDIC &code page"));
    auto* pages = new QActionGroup(this);
    // addPage captures the local action group and submenu by reference, which is safe only because
    // it is called within buildMenus. Each item's id is its page number, and a repeated number
    // would replace the earlier map entry.
    const auto addPage = [&](uint16_t number, const QString& text) {
        QAction* item = add(codePages, text, {}, [this, number] { chooseEbcdicPage(number); });
        item->setCheckable(true);
        pages->addAction(item);
        codePageItems_[number] = item;
    };
    // The standard table comes first, followed by a separator and then the converter's pages. Each
    // of those is labelled with its page number, two spaces and its region.
    addPage(STANDARD_EBCDIC_PAGE, QStringLiteral("&Standard table"));
    codePages->addSeparator();
    for (const EbcdicPageName& page : convertedEbcdicPages())
        addPage(page.number, QString::fromStdString(ebcdicPageNumber(page.number) + "  " + page.region));
    connect(codePages, &QMenu::aboutToShow, this, &EditorWindow::enableCodePageItems);
    // The initial checks come from the session's display settings; later changes go through
    // showHexView and checkTranslationItems.
    textView_->setChecked(!session_.display.hexView);
    hexView_->setChecked(session_.display.hexView);
    checkTranslationItems();
    lineNumbers_ = add(mode, QStringLiteral("Line &Numbers"), QKeySequence(Qt::ALT | Qt::Key_F7),
                       [this] { runCommand(CMD_LINE_NUMBERS); });
    columnsOn_ = add(mode, QStringLiteral("&Columns On"), QKeySequence(Qt::ALT | Qt::Key_F6),
                     [this] { runCommand(CMD_COLUMNS_ON); });
    lineLengths_ = add(mode, QStringLiteral("Line &Lengths"), QKeySequence(Qt::ALT | Qt::Key_F8),
                       [this] { runCommand(CMD_LINE_LENGTHS); });
    mode->addSeparator();
    lineCommandMode_ = add(mode, QStringLiteral("&Line Commands"), {}, [this] { runCommand(CMD_LINE_COMMAND_MODE); });
    insertIndicatorMode_ =
        add(mode, QStringLiteral("Command L&ine"), {}, [this] { runCommand(CMD_INSERT_INDICATOR_MODE); });
    mode->addSeparator();
    add(mode, QStringLiteral("&Save Modes"), {}, [this] { runCommand(CMD_SAVE_MODES); });
    for (QAction* action : {lineNumbers_, columnsOn_, lineLengths_, lineCommandMode_, insertIndicatorMode_})
        action->setCheckable(true);
    // The checks are refreshed each time the menu opens, because the keyboard and the command line
    // can change these settings while the menu is closed.
    checkModeItems();
    connect(mode, &QMenu::aboutToShow, this, &EditorWindow::checkModeItems);

    findMenu_ = menuBar()->addMenu(QStringLiteral("F&ind"));
    find_ = add(findMenu_, QStringLiteral("&Find..."), {}, [this] { runCommand(CMD_FIND); });
    add(findMenu_, QStringLiteral("&Goto..."), {}, [this] { runCommand(CMD_GOTO); });
    // Goto stays enabled in every focus area, but Find is enabled only while the text area has
    // focus.
    connect(findMenu_, &QMenu::aboutToShow, this, [this] { find_->setEnabled(session_.focus == FocusArea::Text); });
    buildOptionsMenu();
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, QStringLiteral("Help &index"), {}, [this] { runCommand(CMD_HELP_INDEX); });
    add(help, QStringLiteral("&General help"), {}, [this] { runCommand(CMD_GENERAL_HELP); });
    add(help, QStringLiteral("&Using help"), {}, [this] { runCommand(CMD_USING_HELP); });
    add(help, QStringLiteral("&Commands"), {}, [this] { runCommand(CMD_COMMANDS_HELP); });
    help->addSeparator();
    add(help, QStringLiteral("&Product Information"), {}, [this] { runCommand(CMD_PRODUCT_INFORMATION); });
}

// Every Options item is routed by id through runCommand, queued for the same reason as the items
// in buildMenus.
void EditorWindow::buildOptionsMenu() {
    optionsMenu_ = menuBar()->addMenu(QStringLiteral("&Options"));
    const auto add = [this](QMenu* menu, const QString& text, int id) {
        QAction* action = menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); }, Qt::QueuedConnection);
        return action;
    };
    add(optionsMenu_, QStringLiteral("&Fonts"), CMD_FONTS);
    add(optionsMenu_, QStringLiteral("&Dimensions"), CMD_DIMENSIONS);
    colourMenu_ = optionsMenu_->addMenu(QStringLiteral("&Color"));
    // Each group gets ten colour items with ids itemBase + index, then a separator and its Dark
    // item. For example, White becomes itemBase - 2 and Gray becomes itemBase + 15.
    for (const auto& group : COLOUR_GROUPS) {
        QMenu* menu = colourMenu_->addMenu(QString::fromLatin1(group.text));
        // The Fill submenu is remembered so that it can be enabled only while Line Lengths is on.
        if (group.group == ColourGroup::Fill) fillMenu_ = menu;
        for (const ColourName& colour : COLOUR_NAMES)
            optionItems_[group.itemBase + colour.index] =
                add(menu, QString::fromLatin1(colour.text), group.itemBase + colour.index);
        menu->addSeparator();
        optionItems_[group.darkItem] = add(menu, QStringLiteral("Dar&k"), group.darkItem);
        for (QAction* action : menu->actions()) action->setCheckable(true);
    }
    QMenu* tabs = optionsMenu_->addMenu(QStringLiteral("&Tab Width"));
    // Ids 263 to 268 stand for tab widths 3 to 8, found by subtracting 260: for example, 265 gives
    // width 5.
    for (int id = CMD_TAB_WIDTH_3; id <= CMD_TAB_WIDTH_8; ++id) {
        optionItems_[id] = add(tabs, QStringLiteral("&%1").arg(id - 260), id);
        optionItems_[id]->setCheckable(true);
        optionItems_[id]->setChecked(id - 260 == session_.display.tabWidth);
    }
    autoIndent_ = add(optionsMenu_, QStringLiteral("Auto-&Indent"), CMD_AUTO_INDENT);
    autoIndent_->setCheckable(true);
    optionsMenu_->addSeparator();
    add(optionsMenu_, QStringLiteral("&Save Options"), CMD_SAVE_OPTIONS);
    // This call has to come after the loops above, because checkColourItems needs fillMenu_ and
    // every colour item id to be in optionItems_.
    checkColourItems();
    // Auto-indent and the colours can change without the menu, so their checks are brought up to
    // date each time it opens.
    connect(optionsMenu_, &QMenu::aboutToShow, this, [this] {
        autoIndent_->setChecked(session_.display.autoIndent);
        checkColourItems();
    });
}

// Returns nullptr for an id that was not registered as a colour or tab-width item.
QAction* EditorWindow::optionItem(int id) const {
    const auto found = optionItems_.find(id);
    return found == optionItems_.end() ? nullptr : found->second;
}

// Must run only after buildOptionsMenu, since operator[] on an id that is missing would insert a
// null pointer and then dereference it.
void EditorWindow::checkColourItems() {
    fillMenu_->setEnabled(session_.display.lineLengths);
    for (const auto& group : COLOUR_GROUPS) {
        // colourMenuState decides which colour index is checked and whether Dark is checked and
        // enabled for the group's current colour.
        const ColourMenuState state = colourMenuState(colourOf(session_.display, group.group));
        for (const ColourName& colour : COLOUR_NAMES)
            optionItems_[group.itemBase + colour.index]->setChecked(colour.index == state.checkedIndex);
        optionItems_[group.darkItem]->setChecked(state.darkChecked);
        optionItems_[group.darkItem]->setEnabled(state.darkEnabled);
    }
}

// The groups are tried in table order, and the first one whose Dark id or colour id range contains
// id takes it. A colour item stores id - itemBase: for example, itemBase + 15 stores 15. An id
// outside every group changes nothing.
void EditorWindow::chooseColourItem(int id) {
    for (const auto& group : COLOUR_GROUPS) {
        int& colour = colourOf(session_.display, group.group);
        if (id == group.darkItem) colour = toggleDark(colour);
        else if (id > group.itemBase + COLOUR_WHITE - 1 && id < group.itemBase + 16) colour = id - group.itemBase;
        else continue;
        checkColourItems();
        view_->markForRepaint(REPAINT_TEXT);
        return;
    }
}

void EditorWindow::openHelp(const QString& page) {
    // showHelp returning false means the page could not be shown, so the refusal tone plays
    // instead.
    if (!showHelp(page)) tone(REFUSED_HZ, REFUSED_MS);  // a page the program lacks
}

// The dialog is modal and reports each search through the callback. When it closes, the text is
// repainted and, if the text area has focus, the cursor is placed again.
void EditorWindow::openFind() {
    if (!session_.ready()) return;
    FindReplaceDialog dialog(this, session_, findMemory_, [this](bool changed) { view_->showSearchResult(changed); });
    addHelpKey(&dialog, QString::fromLatin1(EDITOR_HELP_PAGE) + QStringLiteral("#find"));
    dialog.exec();
    view_->markForRepaint(REPAINT_TEXT);
    if (session_.focus == FocusArea::Text) view_->placeTextCursor();
}

// At most one Goto dialog exists at a time, and it is modeless. It deletes itself on close, and
// the destroyed signal clears goto_ so that the next call builds a new one. The cursor line is
// passed only when the dialog is created.
void EditorWindow::openGoto() {
    if (goto_ == nullptr) {
        goto_ = new GotoDialog(this, session_.view.cursorLine,
                               [this](GotoChoice choice, const std::string& field) { goTo(choice, field); });
        goto_->setAttribute(Qt::WA_DeleteOnClose);
        addHelpKey(goto_, QString::fromLatin1(EDITOR_HELP_PAGE) + QStringLiteral("#find"));
        connect(goto_, &QObject::destroyed, this, [this] { goto_ = nullptr; });
    }
    goto_->show();
    // Placed after show(), so the dialog's frame geometry is known.
    placeNearFrame(*goto_, *this);
}

void EditorWindow::goTo(GotoChoice choice, const std::string& field) {
    if (!session_.ready()) return;
    const std::optional<long> line =
        gotoLine(choice, field, session_.view.cursorLine, long(session_.document->lineCount()));
    if (!line) {
        tone(GOTO_REFUSED_HZ, GOTO_REFUSED_MS);
        return;
    }
    view_->goToLine(*line);
}

void EditorWindow::chooseDimensions() {
    // The dialog starts from the current rows and columns and is limited by the largest grid the
    // view allows. Cancelling leaves both unchanged.
    DimensionsDialog dialog(this, {session_.display.rows, session_.display.columns}, view_->largestDimensions());
    addHelpKey(&dialog, QString::fromLatin1(EDITOR_HELP_PAGE) + QStringLiteral("#options"));
    if (dialog.exec() != QDialog::Accepted) return;
    const Dimensions chosen = dialog.chosen();
    session_.display.rows = chosen.rows;
    session_.display.columns = chosen.columns;
    view_->markForRepaint(REPAINT_LAYOUT);
    view_->placeFocusCursor();
}

void EditorWindow::chooseFont() {
    // An empty optional means the font dialog was cancelled, and the font is then kept.
    if (const std::optional<FontChoice> font = chooseFixedFont(this, view_->cellFont())) {
        session_.display.font = *font;
        view_->applyFont();
    }
}

// Without a ready document, only New and Open stay enabled; otherwise each item is disabled by its
// matching DocFlags bit. Save and Save & Exit share NoSave, and both Import items share NoOpen.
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
    // A selection counts only while a document is ready, so Cut, Copy and Delete are disabled
    // during loading.
    const bool selected = session_.ready() && hasSelection(session_.view.selection);
    undo_->setEnabled(session_.ready() && session_.document->history.canUndo());
    redo_->setEnabled(session_.ready() && session_.document->history.canRedo());
    cut_->setEnabled(selected);
    copy_->setEnabled(selected);
    delete_->setEnabled(selected);
    paste_->setEnabled(session_.ready() && session_.focus == FocusArea::Text && clipboardHoldsText());
}

void EditorWindow::checkModeItems() {
    lineNumbers_->setChecked(session_.display.lineNumbers);
    columnsOn_->setChecked(session_.display.columnsRuler);
    lineLengths_->setChecked(session_.display.lineLengths);
    lineCommandMode_->setChecked(session_.display.mode == WindowMode::LineCommand);
    insertIndicatorMode_->setChecked(session_.display.mode == WindowMode::InsertIndicator);
}

void EditorWindow::refreshTitle() { setWindowTitle(QString::fromStdString(qv::windowTitle(*session_.document))); }

void EditorWindow::documentChanged() {
    // The listener serves the file that was named when it was kept. Once the file name differs,
    // the listener is released, and the current name becomes the one compared next time.
    if (outcomes_ && session_.document->fileName != documentName_) outcomes_.reset();  // the pipe's document is gone
    documentName_ = session_.document->fileName;
    refreshTitle();
}

// Worked example: with an available right edge of 1919 and a new frame width of 800, a corner at x
// = 1300 overflows, so x becomes max(1119, 0) = 1119. The left and top edges are never pulled
// below 0. A hidden window is only resized.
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
    checkTranslationItems();
    view_->markForRepaint(REPAINT_TEXT);
}

// A page the system's converter lacks is refused with a tone and changes no setting. A page that
// is accepted also switches the translation to EBCDIC.
void EditorWindow::chooseEbcdicPage(uint16_t number) {
    if (ebcdicPage(number) == nullptr) {
        tone(REFUSED_HZ, REFUSED_MS);
        return;
    }
    session_.display.ebcdicPage = number;
    setTranslation(Translation::Ebcdic);
}

void EditorWindow::checkTranslationItems() {
    ascii_->setChecked(session_.display.translation == Translation::Ascii);
    ebcdic_->setChecked(session_.display.translation == Translation::Ebcdic);
    for (const auto& [number, item] : codePageItems_) item->setChecked(number == session_.display.ebcdicPage);
}

void EditorWindow::enableCodePageItems() {
    for (const auto& [number, item] : codePageItems_) item->setEnabled(ebcdicPage(number) != nullptr);
}

// Only the cases that end in break reach checkModeItems at the bottom; every other case returns
// first.
void EditorWindow::runCommand(int id) {
    // Choosing the mode that is already on returns to plain mode, and choosing the other mode
    // switches straight to it. For example, with LineCommand on, id 136 gives Plain and id 137
    // gives InsertIndicator.
    const auto toggleMode = [this](WindowMode mode) {
        view_->setWindowMode(session_.display.mode == mode ? WindowMode::Plain : mode);
    };
    switch (id) {
    case CMD_LINE_COMMAND_MODE: toggleMode(WindowMode::LineCommand); break;
    case CMD_INSERT_INDICATOR_MODE: toggleMode(WindowMode::InsertIndicator); break;
    case CMD_LINE_NUMBERS:
        session_.display.lineNumbers = !session_.display.lineNumbers;
        // Line numbers and the column ruler change the grid's layout, so the cursor of the area
        // with focus is placed again.
        view_->markForRepaint(REPAINT_LAYOUT);
        view_->placeFocusCursor();
        break;
    case CMD_COLUMNS_ON:
        session_.display.columnsRuler = !session_.display.columnsRuler;
        view_->markForRepaint(REPAINT_LAYOUT);
        view_->placeFocusCursor();
        break;
    case CMD_LINE_LENGTHS:
        session_.display.lineLengths = !session_.display.lineLengths;
        fillMenu_->setEnabled(session_.display.lineLengths);
        view_->markForRepaint(REPAINT_TEXT);
        break;
    case CMD_SAVE_MODES:
        saveModes(session_.display);
        tone(SAVED_HZ, SAVED_MS);
        return;
    case CMD_SAVE_OPTIONS:
        // The options are saved together with the current cell width of the grid.
        saveOptions(session_.display, view_->gridLayout().cell.width);
        tone(SAVED_HZ, SAVED_MS);
        return;
    case CMD_FIND: openFind(); return;
    case CMD_GOTO: openGoto(); return;
    case CMD_FONTS: chooseFont(); return;
    case CMD_DIMENSIONS: chooseDimensions(); return;
    case CMD_PRODUCT_INFORMATION: showProductInformation(this); return;
    // The Auto-Indent check is not set here; it follows the setting the next time the Options menu
    // opens.
    case CMD_AUTO_INDENT: session_.display.autoIndent = !session_.display.autoIndent; return;
    case CMD_UNDO:
    case CMD_REDO:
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
    case CMD_RECALL_PREVIOUS:
    case CMD_RECALL_NEXT: view_->recallIntoCommandLine(id == CMD_RECALL_PREVIOUS); return;
    case CMD_HELP_INDEX: openHelp(QString::fromLatin1(HELP_INDEX_PAGE)); return;
    case CMD_GENERAL_HELP: openHelp(QString::fromLatin1(EDITOR_HELP_PAGE)); return;
    case CMD_USING_HELP: openHelp(QString::fromLatin1(USING_HELP_PAGE)); return;
    case CMD_COMMANDS_HELP: openHelp(QString::fromLatin1(EDITOR_HELP_PAGE) + QStringLiteral("#commands")); return;
    default:
        // Tab-width ids are also in optionItems_, so they have to be tested before the colour
        // branch. For example, id 266 sets width 6 and leaves only item 266 checked. Unknown ids
        // do nothing.
        if (id >= CMD_TAB_WIDTH_3 && id <= CMD_TAB_WIDTH_8) {
            session_.display.tabWidth = id - 260;
            for (int item = CMD_TAB_WIDTH_3; item <= CMD_TAB_WIDTH_8; ++item) optionItems_[item]->setChecked(item == id);
        } else if (optionItems_.count(id) != 0) {
            chooseColourItem(id);
        }
        return;
    }
    checkModeItems();
}

void EditorWindow::runWindowCommand(CommandKind kind) {
    switch (kind) {
    case CommandKind::Save: files_.save(); return;
    case CommandKind::File:
        // When the save fails or is cancelled, the window stays open. exitConfirmed_ makes
        // closeEvent skip its question about unsaved changes.
        if (!files_.saveAndExit()) return;
        exitConfirmed_ = true;
        close();
        return;
    case CommandKind::Quit: close(); return;
    case CommandKind::Hex:
    case CommandKind::Text: showHexView(kind == CommandKind::Hex); return;
    default: return;
    }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // confirmExit returns false only when the user chose to save and that save did not succeed.
    if (!exitConfirmed_ && !files_.confirmExit()) {
        event->ignore();
        return;
    }
    // Set so that a second close event does not ask again.
    exitConfirmed_ = true;
    event->accept();
}

}  // namespace qv
