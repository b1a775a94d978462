// The editor's small dialogs: "QVEDIT Goto..." (placed over the frame's top-right
// corner, open for jump after jump), "Set Dimensions" and "Product Information"
// (centred on the screen), and the fixed-pitch font chooser.
#pragma once
#include <QDialog>

#include <functional>
#include <optional>

#include "editor/ui/editor_options.h"
#include "editor/ui/grid_layout.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

// Moves the dialog so that its right and top edges lie half a title-bar height beyond
// the frame's right and top edges.
void placeNearFrame(QWidget& dialog, const QWidget& frame);
// Centres the dialog on the screen (halves rounded down).
void placeOnScreenCentre(QWidget& dialog);

class GotoDialog : public QDialog {
    Q_OBJECT
public:
    // `jump` gets each OK's choice and the field's text.
    GotoDialog(QWidget* frame, long cursorLine, std::function<void(GotoChoice, const std::string&)> jump);

    GotoChoice choice() const;
    QLineEdit* lineField() const { return field_; }
    QPushButton* okButton() const { return ok_; }
    QButtonGroup* choices() const { return choices_; }

private:
    void enableControls();

    QButtonGroup* choices_;
    QLineEdit* field_;
    QPushButton* ok_;
};

class DimensionsDialog : public QDialog {
    Q_OBJECT
public:
    // Offers the counts up to `largest`, showing `current`.
    DimensionsDialog(QWidget* parent, Dimensions current, Dimensions largest);
    Dimensions chosen() const;
    QSpinBox* rowsBox() const { return rows_; }
    QSpinBox* columnsBox() const { return columns_; }

private:
    QSpinBox* rows_;
    QSpinBox* columns_;
};

// The modal Product Information dialog.
void showProductInformation(QWidget* parent);
// The "Select Fixed Font" dialog over monospaced families; the choice, or none on Cancel.
std::optional<FontChoice> chooseFixedFont(QWidget* parent, const QFont& current);

}  // namespace qv
