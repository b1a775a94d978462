// The dialog procedure every built dialog uses: placing it and setting its initial
// check marks when it opens, and reporting what the user does in it as MSG_EVENT
// messages; the edit commands 102 to 106 on the last focused edit control. GUI thread.
#pragma once
#include <QPointer>
#include <QWidget>

#include "conn/dialog_options.h"
#include "conn/message_sink.h"

namespace qv {

class TemplateDialog;

inline constexpr int CMD_UNDO = 102;
inline constexpr int CMD_CUT = 103;
inline constexpr int CMD_COPY = 104;
inline constexpr int CMD_PASTE = 105;
inline constexpr int CMD_CLEAR = 106;

// The item handle MSG_CTL_SET gives list items; a list whose second item has it is
// client-filled and reports its selections.
inline constexpr uint32_t CLIENT_ITEM_HANDLE = 99;

// State the dialogs share with the window thread.
struct DialogContext {
    MessageSink& sink;
    const DialogOptions& options;
    // The main window's client area (placement and Constrain parent); may be null.
    QPointer<QWidget> clientArea;
    // The entry field or edit box that most recently gained the focus, in any dialog or
    // in the main window; null once it is gone.
    QPointer<QWidget> focusedEditControl;
};

// Connects the dialog's reports to the events of the client.
void attachDialogProcedure(TemplateDialog* dialog, DialogContext& context);

// Centres the dialog on its screen (Center option) or puts its lower left corner at the
// main window's client offset, raises and activates it, then checks every check box and
// radio button whose marker names it.
void initializeDialog(TemplateDialog* dialog, const DialogContext& context);

bool isEditCommand(int commandId);
// Runs edit command 102 (undo) to 106 (clear) on the focused edit control; a failed undo
// says "Undo Failed!" in a box titled "Editing Error". Nothing is sent to the client.
void runEditCommand(int commandId, DialogContext& context);

}  // namespace qv
