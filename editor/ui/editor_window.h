// The editor's main window: a frame sized to the view's grid (not by the user) with the
// title "QVEDIT - " and the document's title or file name, the File, Edit and Mode menus
// with their accelerators, the Help menu and F1 (the editor's pages in the help window;
// F1 in the Find/Replace, Goto and Dimensions dialogs opens their sections), and the
// window messages that reach the editor (the save outcomes of pipe mode, passed on to
// the save window).
#pragma once
#include <QMainWindow>

#include <map>
#include <memory>
#include <string>

#include "platform/save_outcome.h"
#include "editor/editor_commands.h"
#include "editor/ui/editor_options.h"
#include "editor/ui/editor_session.h"
#include "editor/ui/file_commands.h"
#include "editor/ui/find_replace_dialog.h"

class QAction;
class QMenu;

namespace qv {

class EditorView;
class GotoDialog;

// Ids of the Mode menu's commands for the line numbers, the two modes and Save Modes.
inline constexpr int CMD_LINE_NUMBERS = 133;
inline constexpr int CMD_COLUMNS_ON = 134;
inline constexpr int CMD_LINE_LENGTHS = 138;
// Find... and Goto (Find menu), the Options menu's commands and Product Information (Help menu).
inline constexpr int CMD_FIND = 118;
inline constexpr int CMD_GOTO = 106;
inline constexpr int CMD_FONTS = 146;
inline constexpr int CMD_DIMENSIONS = 147;
inline constexpr int CMD_AUTO_INDENT = 148;
inline constexpr int CMD_SAVE_OPTIONS = 149;
inline constexpr int CMD_PRODUCT_INFORMATION = 249;
inline constexpr int CMD_TAB_WIDTH_3 = 263;  // 263 to 268: tab width 3 to 8
inline constexpr int CMD_TAB_WIDTH_8 = 268;
inline constexpr int CMD_LINE_COMMAND_MODE = 136;
inline constexpr int CMD_INSERT_INDICATOR_MODE = 137;
inline constexpr int CMD_SAVE_MODES = 142;
// Ids of the scrolling accelerators: F7/F8 up and down, F10/F11 left and right,
// Shift+F7/Shift+F8 up and down extending the selection.
inline constexpr int CMD_SCROLL_UP = 501;
inline constexpr int CMD_SCROLL_DOWN = 502;
inline constexpr int CMD_SCROLL_LEFT = 503;
inline constexpr int CMD_SCROLL_RIGHT = 504;
inline constexpr int CMD_SCROLL_UP_SELECTING = 507;
inline constexpr int CMD_SCROLL_DOWN_SELECTING = 508;
// F12 and Alt+F12: the previous and the next command into the command line.
inline constexpr int CMD_RECALL_PREVIOUS = 505;
inline constexpr int CMD_RECALL_NEXT = 506;
// The Help menu's items: Using help, General help (the editor's page), the help index,
// and the command line's commands (that section of the editor's page).
inline constexpr int CMD_USING_HELP = 244;
inline constexpr int CMD_GENERAL_HELP = 245;
inline constexpr int CMD_HELP_INDEX = 246;
inline constexpr int CMD_COMMANDS_HELP = 247;
// The editor's help page and the help window's title.
inline constexpr char EDITOR_HELP_PAGE[] = "qvedit.html";
inline constexpr char EDITOR_HELP_TITLE[] = "QVEDIT Help";

class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(EditorSession& session, QWidget* parent = nullptr);

    EditorView* view() const { return view_; }
    FileCommands& fileCommands() { return files_; }
    // In pipe mode: the listener that receives the save outcomes; closed when another
    // document replaces the pipe's.
    void keepSaveOutcomes(std::unique_ptr<SaveOutcomeListener> listener) { outcomes_ = std::move(listener); }
    // Menu items, for the keyboard and for tests.
    QAction* textViewAction() const { return textView_; }
    QAction* hexViewAction() const { return hexView_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* modeMenu() const { return modeMenu_; }
    QMenu* optionsMenu() const { return optionsMenu_; }
    QMenu* findMenu() const { return findMenu_; }
    QAction* findAction() const { return find_; }
    // Kept for the whole run: the Find/Replace dialog's texts and options.
    FindMemory& findMemory() { return findMemory_; }
    QMenu* colourMenu() const { return colourMenu_; }
    // The colour items (151 to 207) and the tab-width items (263 to 268) by id.
    QAction* optionItem(int id) const;
    // Runs a command by its id: 136 and 137 switch line-command mode and insert-indicator
    // mode on, or back to plain mode when that mode is already on; 133 toggles the line
    // numbers; 142 saves the modes; 121 to 126 and 128 are the Edit commands; 501 to 504, 507 and
    // 508 scroll; 134 and 138 toggle Columns On and Line Lengths; 106, 118, 146, 147 and
    // 249 open their dialogs; 148 toggles auto-indent, 149 saves the options, 151 to 207 set
    // the colours and 263 to 268 the tab width; 505 and 506 recall commands in
    // line-command mode; 244 to 247 open the help window. Other ids
    // (119, 127, 509, 510) do nothing.
    void runCommand(int id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void enableFileItems();
    // Edit: Undo and Redo only when the history has a step to undo or redo, Cut, Copy
    // and Delete only with a selection, Paste only while the text area has the focus and
    // the clipboard holds text.
    void enableEditItems();
    // Mode: the checks follow the line numbers and the mode.
    void checkModeItems();
    void buildOptionsMenu();
    // Color: Fill only while Line Lengths is on; each group checks its colour's item and
    // "Dark" as editor_options.h says.
    void checkColourItems();
    void chooseColourItem(int id);
    void openHelp(const QString& page);
    void openFind();
    void openGoto();
    void goTo(GotoChoice choice, const std::string& field);
    void chooseDimensions();
    void chooseFont();
    void refreshTitle();
    void fitToView();
    void showHexView(bool hex);
    // The command line's SAVE, FILE (save and exit), QUIT (exit), HEX and TEXT.
    void runWindowCommand(CommandKind kind);
    void setTranslation(Translation translation);
    // Chooses an EBCDIC code page, and with it the EBCDIC translation.
    void chooseEbcdicPage(uint16_t number);
    // Translation: ASCII or EBCDIC checked, and the chosen EBCDIC code page.
    void checkTranslationItems();
    // EBCDIC code page: a page the system's converter lacks is disabled.
    void enableCodePageItems();
    void documentChanged();

    EditorSession& session_;
    EditorView* view_;
    FileCommands files_;
    std::unique_ptr<SaveOutcomeListener> outcomes_;
    QMenu* fileMenu_ = nullptr;
    QAction* information_ = nullptr;
    QAction* new_ = nullptr;
    QAction* open_ = nullptr;
    QAction* importAppend_ = nullptr;
    QAction* importReplace_ = nullptr;
    QAction* save_ = nullptr;
    QAction* saveAs_ = nullptr;
    QAction* saveExit_ = nullptr;
    QAction* textView_ = nullptr;
    QAction* hexView_ = nullptr;
    QAction* ascii_ = nullptr;
    QAction* ebcdic_ = nullptr;
    std::map<uint16_t, QAction*> codePageItems_;  // by page number
    QMenu* editMenu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* delete_ = nullptr;
    QMenu* modeMenu_ = nullptr;
    QAction* lineNumbers_ = nullptr;
    QAction* lineCommandMode_ = nullptr;
    QAction* insertIndicatorMode_ = nullptr;
    QAction* columnsOn_ = nullptr;
    QAction* lineLengths_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* colourMenu_ = nullptr;
    QMenu* findMenu_ = nullptr;
    QAction* find_ = nullptr;
    FindMemory findMemory_;
    QMenu* fillMenu_ = nullptr;
    QAction* autoIndent_ = nullptr;
    std::map<int, QAction*> optionItems_;
    GotoDialog* goto_ = nullptr;
    bool exitConfirmed_ = false;
    std::string documentName_;  // the file name the listener serves
};

}  // namespace qv
