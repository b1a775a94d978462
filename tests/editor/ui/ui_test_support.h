// Helpers for the editor window's in-process tests: sessions filled with lines, a
// shown and focused view, a shown main window, acting on a modal window once it is up (bounded), and
// choosing menu items.
#pragma once
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document_lines.h"
#include "editor/ui/editor_session.h"
#include "editor/ui/editor_view.h"
#include "editor/ui/editor_window.h"

class QAction;
class QMenu;

namespace qvtest {

// Puts the lines into the session's document and makes it ready.
void fillSession(qv::EditorSession& session, const std::vector<std::string>& lines);

// A view on its own session, shown, active and focused, cursor placed.
struct ShownView {
    explicit ShownView(const std::vector<std::string>& lines);
    qv::EditorSession session;
    std::unique_ptr<qv::EditorView> view;
};

// A main window on its own session, shown and active.
struct ShownWindow {
    explicit ShownWindow(const std::vector<std::string>& lines);
    QAction* item(QMenu* menu, const QString& text) const;
    // Chooses the menu's item (chooseMenuItem).
    void choose(QMenu* menu, const QString& text);
    qv::EditorSession session;
    std::unique_ptr<qv::EditorWindow> window;
};

// Runs `action` on the application's modal window as soon as one is up (polling every
// 10 ms for at most `timeoutMs` of wall time, then giving up). The flag it returns turns
// true once the poll has ended either way, so a test can wait for it before it ends.
std::shared_ptr<const bool> whenModalShown(std::function<void(QWidget*)> action, int timeoutMs = 5000);

// Waits (bounded) until `done` is true, running the event loop meanwhile.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Reads the next message box shown within `timeoutMs` into `box` as "title|text" and
// answers it with its button `answer`; the flag of whenModalShown.
std::shared_ptr<const bool> answerMessageBox(std::string& box, const QString& answer, int timeoutMs);

// The menu's item with this text; a missing one fails the test.
QAction* menuItem(QMenu* menu, const QString& text);
// Chooses the item as a click would (the menu about to show first); the command runs queued.
void chooseMenuItem(QMenu* menu, const QString& text);

}  // namespace qvtest
