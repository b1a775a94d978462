// A QDialog created from dialog template bytes: the frame's title bar, system menu and
// minimize button from its creation flags (or a frame of its own inside the holding
// window), a menu bar from a menu item's template (command ids kept), one Qt widget per
// control of the kind its class and style give, placed in dialog units with the origin at the lower left. The dialog reports what the
// user did as signals carrying window ids; it knows no protocol. GUI thread only.
#pragma once
#include <QDialog>
#include <QFont>
#include <QRect>

#include <cstdint>
#include <span>

#include "platform/result.h"

class QMenuBar;

namespace qv {

// Pixels per dialog unit come from the dialog font: x * average char width / 4,
// y * char height / 8.
struct DialogUnitScale {
    int charWidth = 0;
    int charHeight = 0;
};
DialogUnitScale dialogUnitScale(const QFont& font);
// The Qt rectangle of an item at (x, y) of size (cx, cy) in dialog units, y counted up
// from the bottom of a parent `parentHeight` pixels high.
QRect pixelRect(const DialogUnitScale& scale, int x, int y, int cx, int cy, int parentHeight);

// The fixed-pitch font a "System Monospaced" presentation parameter stands for.
QFont monospacedFont(int points);

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(QWidget* parent);

    int dialogId() const;    // the id of the template's dialog item
    int menuMarker() const;  // the dialog's marker (the menu item's id); 0 when none
    QWidget* control(int controlId) const;
    QMenuBar* menuBar() const;  // null when the template has no menu

signals:
    void pushButtonClicked(int controlId);
    void checkClicked(int controlId, int checkState);  // state after the toggle
    void editFocusGained(int controlId);  // entry field or edit box
    void editFocusLost(int controlId);
    void listSelectionChanged(int controlId);  // list box, or a combination box's choice
    void listEntered(int controlId);  // Enter or double click in a list box
    void menuCommand(int commandId);  // an item of the menu bar was chosen

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct DialogBuilder;
    QMenuBar* menuBar_ = nullptr;
};

// Creates the dialog, not yet shown. With `constrained` false it is a top-level
// dialog window owned by `parent` (which may be null); with `constrained` true it is
// held by a DialogFrame (title bar, system menu) that is a child of `parent`, clipped
// to it. Null, with the reason in `status`, when the bytes are no valid template or its
// first item is no frame.
TemplateDialog* createDialogFromTemplate(std::span<const uint8_t> bytes, QWidget* parent, bool constrained,
                                         Status& status);

}  // namespace qv
