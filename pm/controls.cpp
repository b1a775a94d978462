// Control kinds, ids and markers kept as widget properties, and the operations on controls.
#include "pm/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>

#include "pm/control_properties.h"
#include "pm/dialog_frame.h"
#include "pm/text_encoding.h"

namespace qv {

namespace {

// An edit box's text as the program sees it, CR LF between lines, and back.
QString withCrLf(QString text) { return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")); }
// Only CR LF pairs become LF, so "a\r\nb" turns into "a\nb" while a lone CR stays as it is.
QString withoutCrLf(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// A Qt mnemonic text back in PM form: "&&" is "&", "&x" is "~x".
QString pmMnemonicText(const QString& text) {
    // Walks the Qt text once: "Save && &Quit" becomes "Save & ~Quit", and a single "&" as the very
    // last character has no partner, so it falls through and is copied as "&".
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            out += text[i + 1] == QLatin1Char('&') ? QLatin1Char('&') : QLatin1Char('~');
            // Skips the second "&" of a doubled pair so that it is not read again as the start of
            // a mnemonic.
            if (text[i + 1] == QLatin1Char('&')) ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Embedded and top-level dialogs are recognised the same way, by the Frame kind and id properties,
// whatever widget class holds them.
bool isDialogWithId(const QWidget* widget, int dialogId) {
    return controlKind(widget) == ControlKind::Frame && windowIdOf(widget) == dialogId;
}

}  // namespace

ControlKind controlKind(const QWidget* control) {
    if (control == nullptr) return ControlKind::Unknown;
    const QVariant kind = control->property(PROPERTY_KIND);
    // The stored int is cast straight to the enum, so it must be one of ControlKind's values in
    // declaration order; a widget without the property counts as Unknown.
    return kind.isValid() ? ControlKind(kind.toInt()) : ControlKind::Unknown;
}

// toInt() yields 0 for a missing or non-numeric property, so 0 stands both for "no id" and for a
// null window.
int windowIdOf(const QObject* window) { return window ? window->property(PROPERTY_WINDOW_ID).toInt() : 0; }

int markerOf(const QObject* window) { return window ? window->property(PROPERTY_MARKER).toInt() : 0; }

// Top-level windows are searched first; hidden matches there still take precedence over dialogs
// embedded in mainClient.
QDialog* findDialog(int dialogId, const QWidget* mainClient) {
    QDialog* hidden = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!isDialogWithId(window, dialogId)) continue;
        // A visible top-level match ends the search at once.
        if (window->isVisible()) return qobject_cast<QDialog*>(window);
        // Only the first hidden match is remembered, and it is returned only after every top-level
        // window has been checked for a visible one.
        if (hidden == nullptr) hidden = qobject_cast<QDialog*>(window);
    }
    if (hidden != nullptr) return hidden;
    if (mainClient == nullptr) return nullptr;
    // findChildren searches all descendants, so the parent check below keeps only dialogs whose
    // frame, or the dialog itself, sits directly in mainClient, not ones nested deeper.
    for (QDialog* child : mainClient->findChildren<QDialog*>()) {
        if (isDialogWithId(child, dialogId) && visibleFrame(child)->parentWidget() == mainClient) return child;
    }
    return nullptr;
}

QWidget* findControl(const QWidget* dialog, int controlId) {
    for (QWidget* control : controlsOf(dialog)) {
        // The first control in controlsOf order wins; with controlId 0 this matches the first
        // control that has no id property.
        if (windowIdOf(control) == controlId) return control;
    }
    return nullptr;
}

QWidget* dialogOfControl(const QWidget* control) {
    if (control == nullptr) return nullptr;
    // The search starts at the parent, so a frame passed in yields its enclosing frame, not
    // itself.
    for (QWidget* w = control->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (controlKind(w) == ControlKind::Frame) return w;
    }
    return nullptr;
}

std::vector<QWidget*> controlsOf(const QWidget* dialog) {
    std::vector<QWidget*> controls;
    if (dialog == nullptr) return controls;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        const ControlKind kind = controlKind(child);
        // Skips widgets without a kind (such as layout helpers or the inner parts of a control)
        // and nested frames themselves.
        if (kind == ControlKind::Unknown || kind == ControlKind::Frame) continue;
        // Keeps a control only if its nearest frame is this dialog, which excludes the controls of
        // dialogs embedded inside it.
        if (dialogOfControl(child) == dialog) controls.push_back(child);
    }
    return controls;
}

QString textFromBytes(std::string_view bytes) { return decodeText(bytes); }

std::string bytesFromText(const QString& text) { return encodeText(text); }

// The reverse of pmMnemonicText: "~File & Exit" becomes "&File && Exit"; doubling "&" first keeps
// it shown literally instead of being taken as a mnemonic.
QString mnemonicText(std::string_view bytes) {
    const QString text = textFromBytes(bytes);
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('&')) {
            out += QLatin1String("&&");
        } else if (c == QLatin1Char('~')) {
            out += QLatin1Char('&');
        } else {
            out += c;
        }
    }
    return out;
}

// List boxes, menus and unknown kinds have no text here and give an empty string.
std::string controlText(const QWidget* control) {
    switch (controlKind(control)) {
        case ControlKind::EntryField: return bytesFromText(static_cast<const QLineEdit*>(control)->text());
        case ControlKind::MultiLineEdit:
            return bytesFromText(withCrLf(static_cast<const QPlainTextEdit*>(control)->toPlainText()));
        case ControlKind::Static: return bytesFromText(static_cast<const QLabel*>(control)->text());
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            // Buttons are converted back to the "~" form, so a program reads back the same "~Save"
            // it set.
            return bytesFromText(pmMnemonicText(static_cast<const QAbstractButton*>(control)->text()));
        case ControlKind::ComboBox: return bytesFromText(static_cast<const QComboBox*>(control)->currentText());
        case ControlKind::Frame: return bytesFromText(control->windowTitle());
        default: return {};
    }
}

// Edit boxes, combination boxes and list boxes are left unchanged; text goes into an edit box
// through insertEditText.
void setControlText(QWidget* control, std::string_view text) {
    switch (controlKind(control)) {
        // QLineEdit::setText also clears the field's modified flag, so setting the text resets
        // isTextChanged.
        case ControlKind::EntryField: static_cast<QLineEdit*>(control)->setText(textFromBytes(text)); break;
        case ControlKind::Static: static_cast<QLabel*>(control)->setText(textFromBytes(text)); break;
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: static_cast<QAbstractButton*>(control)->setText(mnemonicText(text)); break;
        case ControlKind::Frame: control->setWindowTitle(textFromBytes(text)); break;
        default: break;
    }
}

void setTextLimit(QWidget* control, int characters) {
    // A limit of zero or below leaves the current limit in place.
    if (controlKind(control) == ControlKind::EntryField && characters > 0) {
        static_cast<QLineEdit*>(control)->setMaxLength(characters);
    }
}

void insertEditText(QWidget* control, std::string_view text) {
    if (controlKind(control) != ControlKind::MultiLineEdit) return;
    // CR LF from the program becomes LF again, mirroring controlText's conversion of the edit
    // box's lines.
    static_cast<QPlainTextEdit*>(control)->insertPlainText(withoutCrLf(textFromBytes(text)));
}

void clearControl(QWidget* control) {
    switch (controlKind(control)) {
        case ControlKind::ListBox: {
            // Emptying a list is no change of selection the user made.
            const QSignalBlocker quiet(control);
            static_cast<QListWidget*>(control)->clear();
            break;
        }
        case ControlKind::ComboBox: {
            // Clearing a combination box would otherwise report a change of its current index.
            const QSignalBlocker quiet(control);
            static_cast<QComboBox*>(control)->clear();
            break;
        }
        case ControlKind::MultiLineEdit: {
            // Deleted as an edit, so that it counts as a change and can be undone.
            QTextCursor cursor(static_cast<QPlainTextEdit*>(control)->document());
            // A fresh cursor on the document selects everything regardless of where the user's
            // cursor or selection is.
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
            break;
        }
        default: break;
    }
}

void appendListItem(QWidget* control, std::string_view text, uint32_t handle) {
    if (controlKind(control) == ControlKind::ListBox) {
        auto* item = new QListWidgetItem(textFromBytes(text));
        // The handle is kept under Qt::UserRole, where listItemHandle reads it back.
        item->setData(Qt::UserRole, QVariant::fromValue(handle));
        static_cast<QListWidget*>(control)->addItem(item);
    } else if (controlKind(control) == ControlKind::ComboBox) {
        // Filling a box chooses nothing: its first item stays a choice the user can make
        // (and that is then reported) like any other.
        auto* combo = static_cast<QComboBox*>(control);
        const QSignalBlocker quiet(combo);
        // Adding to an empty QComboBox makes item 0 current; restoring the saved index (-1 for an
        // empty box) with signals blocked undoes that silently.
        const int current = combo->currentIndex();
        combo->addItem(textFromBytes(text), QVariant::fromValue(handle));
        combo->setCurrentIndex(current);
    }
}

int listItemCount(const QWidget* control) {
    if (controlKind(control) == ControlKind::ListBox) return static_cast<const QListWidget*>(control)->count();
    if (controlKind(control) == ControlKind::ComboBox) return static_cast<const QComboBox*>(control)->count();
    // Other kinds report 0 items, which also makes the index checks of listItemHandle and
    // selectListItem reject every index for them.
    return 0;
}

uint32_t listItemHandle(const QWidget* control, int index) {
    // The range check also protects the casts below: only list boxes and combination boxes can
    // pass it, and a combination box falls through to the last line.
    if (index < 0 || index >= listItemCount(control)) return 0;
    if (controlKind(control) == ControlKind::ListBox) {
        return static_cast<const QListWidget*>(control)->item(index)->data(Qt::UserRole).toUInt();
    }
    return static_cast<const QComboBox*>(control)->itemData(index).toUInt();
}

void selectListItem(QWidget* control, int index) {
    if (index < 0 || index >= listItemCount(control)) return;
    if (controlKind(control) == ControlKind::ComboBox) {
        // Signals are not blocked here, so the box reports the new choice as a user's choice
        // would.
        static_cast<QComboBox*>(control)->setCurrentIndex(index);
        return;
    }
    auto* list = static_cast<QListWidget*>(control);
    if (list->selectionMode() == QAbstractItemView::SingleSelection) {
        // In single selection, making the row current replaces any earlier selection; in other
        // modes the item is added to what is already selected.
        list->setCurrentRow(index);
    } else {
        list->item(index)->setSelected(true);
    }
}

std::vector<int> selectedListItems(const QWidget* control) {
    std::vector<int> selected;
    if (controlKind(control) == ControlKind::ComboBox) {
        const int current = static_cast<const QComboBox*>(control)->currentIndex();
        // A combination box with nothing chosen (index -1) gives an empty vector.
        if (current >= 0) selected.push_back(current);
    } else if (controlKind(control) == ControlKind::ListBox) {
        const auto* list = static_cast<const QListWidget*>(control);
        // Rows are scanned in order, which is what makes the result ascending.
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->isSelected()) selected.push_back(row);
        }
    }
    return selected;
}

int checkStateOf(const QWidget* control) {
    switch (controlKind(control)) {
        case ControlKind::CheckBox:
            switch (static_cast<const QCheckBox*>(control)->checkState()) {
                case Qt::Unchecked: return 0;
                case Qt::Checked: return 1;
                // Only Qt::PartiallyChecked is left for this default, and it becomes 2.
                default: return 2;
            }
        case ControlKind::RadioButton: return static_cast<const QRadioButton*>(control)->isChecked() ? 1 : 0;
        default: return -1;
    }
}

void setCheckState(QWidget* control, int state) {
    if (controlKind(control) == ControlKind::CheckBox) {
        auto* box = static_cast<QCheckBox*>(control);
        // Only state 2 switches tristate on explicitly; any other value besides 0 and 1 still maps
        // to PartiallyChecked, and a later 0 or 1 never switches tristate off.
        if (state == 2) box->setTristate(true);
        box->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
    } else if (controlKind(control) == ControlKind::RadioButton) {
        // Only 1 checks a radio button; every other value unchecks it.
        static_cast<QRadioButton*>(control)->setChecked(state == 1);
    }
}

void setControlEnabled(QWidget* control, bool enabled) {
    if (control != nullptr) control->setEnabled(enabled);
}

bool isTextChanged(const QWidget* control) {
    if (controlKind(control) == ControlKind::EntryField) return static_cast<const QLineEdit*>(control)->isModified();
    // An edit box keeps its flag on the document, which clearControl's deletion also sets.
    if (controlKind(control) == ControlKind::MultiLineEdit) {
        return static_cast<const QPlainTextEdit*>(control)->document()->isModified();
    }
    return false;
}

void setTextChanged(QWidget* control, bool changed) {
    if (controlKind(control) == ControlKind::EntryField) {
        static_cast<QLineEdit*>(control)->setModified(changed);
    } else if (controlKind(control) == ControlKind::MultiLineEdit) {
        static_cast<QPlainTextEdit*>(control)->document()->setModified(changed);
    }
}

bool runEditCommand(QWidget* control, EditCommand command) {
    // Every kind but an edit box returns false without doing anything.
    if (controlKind(control) != ControlKind::MultiLineEdit) return false;
    auto* edit = static_cast<QPlainTextEdit*>(control);
    switch (command) {
        case EditCommand::Undo:
            // Undo is the only command that can report failure; Cut, Copy, Paste and Clear return
            // true even with no selection or an empty clipboard.
            if (!edit->document()->isUndoAvailable()) return false;
            edit->undo();
            return true;
        case EditCommand::Cut: edit->cut(); return true;
        case EditCommand::Copy: edit->copy(); return true;
        case EditCommand::Paste: edit->paste(); return true;
        // textCursor() gives a copy, but removing its selection still edits the document, so Clear
        // deletes only the selected text.
        case EditCommand::Clear: edit->textCursor().removeSelectedText(); return true;
    }
    // Reached only when command holds a value outside the five enumerators.
    return false;
}

}  // namespace qv
