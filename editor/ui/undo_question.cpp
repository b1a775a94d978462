// The question before a change without undo; see undo_question.h.
#include "editor/ui/undo_question.h"

#include "pm/message_box.h"
#include "pm/message_box_style.h"

namespace qv {

// Returns a callable, not an answer: the box only appears when the core change invokes it. The
// parent pointer is captured, so that widget must still exist at that point.
UndoConsent askToChangeWithoutUndo(QWidget* parent, const QString& title) {
    return [parent, title] {
        const QString text = QStringLiteral(
            "This change is too large for the undo history:\nit cannot be undone, and the changes made "
            "before it\ncannot be undone any more either.\n\nMake the change anyway?");
        // Only Yes consents; No or any other result refuses the change.
        return showMessageBox(text, title, MB_YESNO | MB_ICONEXCLAMATION | MB_MOVEABLE, parent) ==
               MBID_YES;
    };
}

}  // namespace qv
