// The editor's main window: a frame sized to the view's grid (not by the user) with the
// title "QVEDIT - " and the document's title or file name, the File, Edit and Mode menus
// with their accelerators, and the window messages that reach the editor (the save outcomes
// of pipe mode, passed on to the save window).
#pragma once
#include <QMainWindow>

#include <memory>

#include "platform/save_outcome.h"
#include "editor/ui/editor_session.h"
#include "editor/ui/file_commands.h"

class QAction;
class QMenu;

namespace qv {

class EditorView;

// Ids of the Mode menu's commands for the line numbers, the two modes and Save Modes.
inline constexpr int CMD_LINE_NUMBERS = 133;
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
    // Runs a command by its id: 136 and 137 switch line-command mode and insert-indicator
    // mode on, or back to plain mode when that mode is already on; 133 toggles the line
    // numbers; 142 saves the modes; 122 to 126 are the Edit commands; 501 to 504, 507 and
    // 508 scroll. Other ids do nothing.
    void runCommand(int id);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void enableFileItems();
    // Edit: Cut, Copy and Delete only with a selection, Paste only while the text area
    // has the focus and the clipboard holds text; Undo Line never.
    void enableEditItems();
    // Mode: the checks follow the line numbers and the mode.
    void checkModeItems();
    void refreshTitle();
    void fitToView();
    void showHexView(bool hex);
    void setTranslation(Translation translation);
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
    QMenu* editMenu_ = nullptr;
    QAction* undoLine_ = nullptr;
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* delete_ = nullptr;
    QMenu* modeMenu_ = nullptr;
    QAction* lineNumbers_ = nullptr;
    QAction* lineCommandMode_ = nullptr;
    QAction* insertIndicatorMode_ = nullptr;
    bool exitConfirmed_ = false;
    std::string documentName_;  // the file name the listener serves
};

}  // namespace qv
