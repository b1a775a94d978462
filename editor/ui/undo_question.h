// The question asked before a change that the undo history cannot hold (a Replace All
// or an Import Replace larger than QUORVANE_UNDO_LIMIT allows): the change would run
// without undo, and the changes before it could no longer be undone either.
#pragma once
#include <QString>

#include "editor/edit_history.h"

class QWidget;

namespace qv {

// The consent for core changes (replaceAll, importFile): asks with a Yes/No box titled
// `title`; true for Yes.
UndoConsent askToChangeWithoutUndo(QWidget* parent, const QString& title);

}  // namespace qv
