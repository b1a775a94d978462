// The dialog procedure: TemplateDialog's reports turned into the client's events.
#include "conn/ui/dialog_procedure.h"

#include <QObject>

#include "conn/event_text.h"
#include "pm/controls.h"
#include "pm/dialog_placement.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "pm/template_dialog.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

void sendEvent(DialogContext& context, int id, const std::string& text) {
    sendText(context.sink, MSG_EVENT, uint16_t(id), text);
}

// A list or combination box filled by the client: its second item carries the handle.
bool isClientFilled(const QWidget* list) { return listItemHandle(list, 1) == CLIENT_ITEM_HANDLE; }

// The dialog a control belongs to: its nearest enclosing frame.
const QWidget* dialogOf(const QWidget* control) {
    // The walk starts at the parent, so a frame control yields the frame around it, not itself;
    // the nearest frame wins, so a control of a dialog nested inside another maps to the inner
    // dialog.
    for (const QWidget* w = control->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (controlKind(w) == ControlKind::Frame) return w;
    }
    // No ancestor is a frame.
    return nullptr;
}

// A list whose second item lacks the client handle (99) sends nothing; `enter` is true for
// listEntered and false for listSelectionChanged, and selectionText puts it into the event text
// with the selected item indexes.
void reportSelection(DialogContext& context, TemplateDialog* dialog, int controlId, bool enter) {
    const QWidget* list = dialog->control(controlId);
    if (list == nullptr || !isClientFilled(list)) return;
    const std::vector<int> selected = selectedListItems(list);
    sendEvent(context, controlId, selectionText(enter, selected));
}

}  // namespace

// Inclusive range: 102 (undo) to 106 (clear) are edit commands, 101 and 107 are not.
bool isEditCommand(int commandId) { return commandId >= CMD_UNDO && commandId <= CMD_CLEAR; }

void runEditCommand(int commandId, DialogContext& context) {
    QWidget* control = context.focusedEditControl.data();
    // The focused edit control is held by a QPointer, so a control that has since been destroyed
    // reads as null here and the command does nothing.
    if (control == nullptr) return;
    static const EditCommand COMMANDS[] = {EditCommand::Undo, EditCommand::Cut, EditCommand::Copy,
                                           EditCommand::Paste, EditCommand::Clear};
    // Indexed by the offset from CMD_UNDO, so the array order must follow the command numbers; for
    // example 104 - 102 = 2 picks Copy. Callers check isEditCommand first, which keeps the index
    // within 0 to 4.
    const EditCommand command = COMMANDS[commandId - CMD_UNDO];
    // Only a failed undo is reported to the user; any other edit command that fails stays silent.
    if (!qv::runEditCommand(control, command) && command == EditCommand::Undo) {
        showMessageBox(QStringLiteral("Undo Failed!"), QStringLiteral("Editing Error"),
                       MB_OK | MB_ICONHAND | MB_SYSTEMMODAL | MB_MOVEABLE);
    }
}

void attachDialogProcedure(TemplateDialog* dialog, DialogContext& context) {
    // Each lambda keeps a pointer to the context, so the context must outlive the dialog. The
    // dialog is the receiver of every connection, so the connections go away when the dialog is
    // destroyed.
    DialogContext* shared = &context;
    QObject::connect(dialog, &TemplateDialog::pushButtonClicked, dialog, [shared](int id) {
        if (isEditCommand(id)) {
            runEditCommand(id, *shared);
        } else {
            sendEvent(*shared, id, "PUSHBUTTON");
        }
    });
    // A menu command that is not an edit command is reported under the dialog's menu marker, not
    // under the command id; the command id travels in the event text instead.
    QObject::connect(dialog, &TemplateDialog::menuCommand, dialog, [shared, dialog](int commandId) {
        if (isEditCommand(commandId)) {
            runEditCommand(commandId, *shared);
        } else {
            sendEvent(*shared, dialog->menuMarker(), menuSelectText(commandId));
        }
    });
    QObject::connect(dialog, &TemplateDialog::checkClicked, dialog,
                     [shared](int id, int state) { sendEvent(*shared, id, checkStateText(state)); });
    QObject::connect(dialog, &TemplateDialog::editFocusGained, dialog, [shared, dialog](int id) {
        QWidget* control = dialog->control(id);
        // Clearing the changed flag when the focus arrives means a later loss of focus on an edit
        // box reports only changes made during this focus.
        setTextChanged(control, false);
        // From here on, this control is the one the edit commands act on.
        shared->focusedEditControl = control;
    });
    // An entry field reports its text at every loss of focus; an edit box only when the
    // user changed it.
    QObject::connect(dialog, &TemplateDialog::editFocusLost, dialog, [shared, dialog](int id) {
        QWidget* control = dialog->control(id);
        if (control == nullptr) return;
        if (controlKind(control) == ControlKind::EntryField) {
            sendEvent(*shared, id, controlText(control));
        } else if (isTextChanged(control)) {
            sendEvent(*shared, id, controlText(control));
            // The flag is reset so a further loss of focus without new edits sends nothing.
            setTextChanged(control, false);
        }
    });
    QObject::connect(dialog, &TemplateDialog::listSelectionChanged, dialog,
                     [shared, dialog](int id) { reportSelection(*shared, dialog, id, false); });
    QObject::connect(dialog, &TemplateDialog::listEntered, dialog,
                     [shared, dialog](int id) { reportSelection(*shared, dialog, id, true); });
}

void initializeDialog(TemplateDialog* dialog, const DialogContext& context) {
    // The Center option is an atomic value, read each time a dialog opens, so a change made in the
    // options dialog applies to the next dialog that opens.
    if (context.options.center.load()) {
        placeCentered(dialog);
    } else {
        placeAtClientOffset(dialog, context.clientArea.data());
    }
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        const ControlKind kind = controlKind(child);
        if (kind != ControlKind::CheckBox && kind != ControlKind::RadioButton) continue;
        if (dialogOf(child) != dialog) continue;  // a control of a dialog this one owns
        // A nonzero marker is the id of another control in this same dialog; that control, not
        // this one, is given check state 1.
        const int marker = markerOf(child);
        if (marker != 0) setCheckState(dialog->control(marker), 1);
    }
}

}  // namespace qv
