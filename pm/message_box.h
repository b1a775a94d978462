// Shows a message box of a style built by messageBoxStyle() (pm/message_box_style.h):
// its button set, its icon and the title the icon gives, application-modal, and returns
// the pressed button as an MBID_* answer (MBID_ERROR when no box could be shown).
#pragma once
#include <QString>

#include <cstdint>

class QWidget;

namespace qv {

// Runs the box modally; `parent` may be null (the desktop).
int showMessageBox(const QString& text, uint32_t style, QWidget* parent = nullptr);

// Same, with the title given rather than chosen by the icon (the program's own boxes:
// "Editing Error", "Closing...", "Connection Information").
int showMessageBox(const QString& text, const QString& title, uint32_t style, QWidget* parent = nullptr);

}  // namespace qv
