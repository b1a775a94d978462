// The controls of a dialog built from a template: what kind each is, its window id and
// marker, finding dialogs and controls by id, and the operations a program performs on
// them (text, list items and their handles, selection, check state, enabling, the
// changed flag, edit commands). Texts cross as bytes in the connection's text encoding
// (pm/text_encoding.h), byte for byte both ways.
// GUI thread only; every function accepts null and then does nothing.
#pragma once
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QObject;
class QWidget;

namespace qv {

enum class ControlKind {
    Unknown,
    Frame,
    ComboBox,
    PushButton,
    CheckBox,
    RadioButton,
    Menu,
    Static,
    EntryField,
    ListBox,  // single or multiple selection
    MultiLineEdit,
};

ControlKind controlKind(const QWidget* control);
int windowIdOf(const QObject* window);  // the template item's id; 0 when it has none
int markerOf(const QObject* window);    // the marker parameter's number; 0 when none

// The dialog with `dialogId`: first among the top-level windows, then among the
// dialogs in `mainClient` (where constrained dialogs live, each in its frame). Null when
// none is shown.
QDialog* findDialog(int dialogId, const QWidget* mainClient);
// The control of `dialog` with window id `controlId`, or null.
QWidget* findControl(const QWidget* dialog, int controlId);
// The dialog a control belongs to (its nearest enclosing frame), or null.
QWidget* dialogOfControl(const QWidget* control);
// The controls of `dialog` in template order, without those of dialogs it owns.
std::vector<QWidget*> controlsOf(const QWidget* dialog);

QString textFromBytes(std::string_view bytes);
std::string bytesFromText(const QString& text);
// A PM mnemonic text ("~File") as a Qt one ("&File", with "&" doubled).
QString mnemonicText(std::string_view bytes);

// The whole text of a control; an edit box's lines are joined with CR LF.
std::string controlText(const QWidget* control);
// Replaces the text of a label, button or entry field (a button's "~" marks its mnemonic).
void setControlText(QWidget* control, std::string_view text);
// An entry field's text limit in characters.
void setTextLimit(QWidget* control, int characters);
// Inserts into an edit box at the cursor, replacing any selection.
void insertEditText(QWidget* control, std::string_view text);
// A list box or combination box loses its items, an edit box its text; others: nothing.
void clearControl(QWidget* control);

// List boxes and combination boxes. Item handles are numbers the program attaches.
// Appending never changes which item is chosen: a box filled from empty has none.
void appendListItem(QWidget* control, std::string_view text, uint32_t handle);
int listItemCount(const QWidget* control);
uint32_t listItemHandle(const QWidget* control, int index);  // 0 when there is no such item
void selectListItem(QWidget* control, int index);  // added to a multiple selection
std::vector<int> selectedListItems(const QWidget* control);  // 0-based, ascending

// Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate; -1 for others.
int checkStateOf(const QWidget* control);
void setCheckState(QWidget* control, int state);

void setControlEnabled(QWidget* control, bool enabled);

// The changed flag of an entry field or edit box (set by the user's typing).
bool isTextChanged(const QWidget* control);
void setTextChanged(QWidget* control, bool changed);

// Edit commands as an edit box carries them out; false when the control is no edit box
// or the command failed (nothing to undo).
enum class EditCommand { Undo, Cut, Copy, Paste, Clear };
bool runEditCommand(QWidget* control, EditCommand command);

}  // namespace qv
