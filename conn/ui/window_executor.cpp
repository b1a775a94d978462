// Carrying out the executor's window messages on the window thread.
#include "conn/ui/window_executor.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <thread>

#include "conn/connection_limits.h"
#include "conn/event_text.h"
#include "pm/busy_pointer.h"
#include "pm/controls.h"
#include "pm/dialog_frame.h"
#include "pm/focus_guard.h"
#include "pm/message_box.h"
#include "pm/message_box_style.h"
#include "pm/template_dialog.h"
#include "pm/window_messages.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

// The title keeps at most this many characters of the client's text.
constexpr int TITLE_CHARACTERS = 50;
constexpr auto POST_RETRY_PAUSE = std::chrono::milliseconds(50);
// An entry field holds at least this many characters, and always the text being set.
constexpr int ENTRY_FIELD_LIMIT = 1024;

// closeConnection asks this only while editor sessions are active.
const char CLOSING_QUESTION[] =
    "This connection controls other OS/2 sessions which may have open files or data sets on the host.\n"
    "Closing now will prevent the data from being saved later.\n\nClose anyway?";

}  // namespace

// For example, a 70-character text shows as "QVCONN: " followed by its first 50 characters; a
// shorter text is kept whole.
QString connectionTitle(const QString& text) { return QStringLiteral("QVCONN: ") + text.left(TITLE_CHARACTERS); }

WindowMessagePoster::WindowMessagePoster(std::string windowName)
    : windowName_(std::move(windowName)), limit_(MAX_POSTED_MESSAGES, MAX_POSTED_BYTES) {}

void WindowMessagePoster::postToWindow(WindowMessage message) {
    // The message's count and buffer bytes are reserved before posting; when acquire refuses, the
    // message is dropped unposted.
    const size_t bytes = postedBytes(message);
    if (!limit_.acquire(bytes)) return;
    // A failed post, such as when the window is not registered yet, is retried every 50 ms, but
    // only for numbers from WM_USER to WM_USER_LAST. Any other number, or a stopped limit, gives
    // up and hands the reservation back.
    while (!tryPostWindowMessage(windowName_, message, limit_)) {
        if (limit_.stopped() || message.number < WM_USER || message.number > WM_USER_LAST) {
            limit_.release(bytes);
            return;
        }
        std::this_thread::sleep_for(POST_RETRY_PAUSE);
    }
}

void WindowMessagePoster::stop() { limit_.stop(); }

WindowExecutor::WindowExecutor(ConnectionWindow& window, MessageSink& sink, const DialogOptions& options,
                               const std::atomic<int>& activeEditSessions, QObject* parent,
                               const std::string& windowName)
    : QObject(parent),
      window_(window),
      sink_(sink),
      options_(options),
      activeEditSessions_(activeEditSessions),
      context_{sink, options, nullptr, nullptr} {
    // The inbox is a child of the executor and is deleted with it. Each message it receives is
    // carried out by execute.
    auto* inbox = new WindowMessageInbox([this](WindowMessage& message) { execute(message); }, this);
    registerWindow(windowName, inbox);
}

void WindowExecutor::sendEvent(uint16_t id, const std::string& text) {
    // After the close, no further events reach the client.
    if (!closed_) sendText(sink_, MSG_EVENT, id, text);
}

void WindowExecutor::execute(WindowMessage& message) {
    // Once the connection is closed, every message is ignored, including its buffers.
    if (closed_) return;
    switch (message.number) {
    case UM_SET_TITLE: setTitle(message); break;
    case UM_SHOW_DIALOG: showDialog(message); break;
    case UM_MENU_ADD: {
        MenuItemRecord record;
        // A menu record that does not decode adds nothing. The entry's text comes from the second
        // buffer.
        if (decodeMenuItemRecord(message.buffer1, record)) {
            window_.addDialogEntry(record.commandId, textFromBytes(bufferText(message.buffer2)));
        }
        break;
    }
    case UM_MENU_DROP: window_.removeDialogEntry(uint16_t(message.param1)); break;
    case UM_MSGBOX: showMessageBox(message); break;
    case UM_CTL_CLEAR:
    case UM_CTL_SET:
    case UM_CTL_ENABLE:
    case UM_CTL_SELECT: controlOperation(message); break;
    // The busy pointer is set only when param1 is exactly 1; any other value clears it.
    case UM_BUSY: setBusy(message.param1 == 1); break;
    case UM_CLOSE_REQUEST: closeConnection(); break;
    default: break;
    }
    message.buffer1.clear();
    message.buffer2.clear();
}

void WindowExecutor::setTitle(WindowMessage& message) {
    QWidget* frame = window_.frameWindow();
    if (frame == nullptr) return;
    frame->setWindowTitle(connectionTitle(textFromBytes(bufferText(message.buffer1))));
    frame->update();
    // Bit 0 of param2 minimizes the frame; otherwise it is raised.
    if (message.param2 & 1) {
        frame->showMinimized();
    } else {
        raiseWindow(frame);
    }
}

// Creates the dialog (owned by its owner dialog, or living in the client area with the
// Constrain option), reports it, runs it modally and reports its end. Posted messages
// are still carried out inside the modal loop, so dialogs nest: one dismissed while a
// later one runs is hidden at once, but its loop ends only after the later one's.
void WindowExecutor::showDialog(WindowMessage& message) {
    const uint16_t dialogId = uint16_t(message.param1);
    const uint16_t ownerId = uint16_t(message.param2);
    // The template is moved out so that the message no longer holds its bytes during the long
    // modal run.
    const std::vector<uint8_t> dialogTemplate = std::move(message.buffer1);
    // The client area is refreshed into the shared context on each show, for the dialog procedures
    // to use.
    context_.clientArea = window_.clientArea();
    QWidget* client = context_.clientArea.data();
    // An owner id of 0, or one that matches no dialog, leaves the new dialog without an owner.
    const QPointer<QDialog> owner = ownerId != 0 ? findDialog(ownerId, client) : nullptr;
    const bool constrain = options_.constrain.load();

    Status status = Status::failure(EINVAL, "the dialog did not fit its template");
    TemplateDialog* created = nullptr;
    // An empty template, or nesting already at MAX_NESTED_MODALS, creates nothing and reports
    // "ERROR".
    if (!dialogTemplate.empty() && modalDepth_ < MAX_NESTED_MODALS) {
        // With Constrain the dialog's parent is the client area; otherwise it is the owner dialog,
        // or none.
        created = createDialogFromTemplate(dialogTemplate, constrain ? client : owner.data(), constrain, status);
    }
    if (created == nullptr) {
        sendEvent(dialogId, "ERROR");
        return;
    }
    // The guard becomes null if the dialog is deleted during its loop, which makes the later
    // delete a no-op.
    const QPointer<TemplateDialog> dialog(created);
    attachDialogProcedure(created, context_);
    sendEvent(dialogId, "DIALOGOPENING");

    // A dialog blocks only its owner: Qt's parent for a dialog on the desktop, and
    // disabled by hand (with its frame) for one inside the client area, which has no
    // owner in Qt's sense.
    const QPointer<QWidget> ownerFrame = visibleFrame(owner.data());
    // The owner is disabled only if it is enabled now. That way re-enabling it afterwards cannot
    // undo a disable made by an outer dialog.
    const bool disableOwner = constrain && ownerFrame != nullptr && ownerFrame->isEnabled();
    if (disableOwner) ownerFrame->setEnabled(false);
    created->setWindowModality(Qt::WindowModal);
    created->setAttribute(Qt::WA_ShowModal, true);
    created->show();
    // Initialization runs after show and before exec, so it acts on a visible dialog.
    initializeDialog(created, context_);
    // The depth is counted around exec so that nested showDialog and showMessageBox calls see it.
    ++modalDepth_;
    created->exec();
    --modalDepth_;

    // The owner frame's guard skips re-enabling a frame that was destroyed while the dialog ran.
    if (disableOwner && ownerFrame != nullptr) ownerFrame->setEnabled(true);
    delete dialog.data();
    // This is sent after deletion. If the connection closed during the loop, sendEvent suppresses
    // it.
    sendEvent(dialogId, "DIALOGCLOSE");
}

void WindowExecutor::showMessageBox(WindowMessage& message) {
    const QString text = textFromBytes(bufferText(message.buffer1));
    message.buffer1.clear();
    // When nesting is too deep, no box is shown and 0 is reported as the answer.
    int answer = 0;  // no button: "ERROR"
    if (modalDepth_ < MAX_NESTED_MODALS) {
        ++modalDepth_;
        answer = qv::showMessageBox(text, message.param2);
        --modalDepth_;
    }
    // The result always carries id 0; the client tells boxes apart only by their order.
    if (!closed_) sendText(sink_, MSG_MSGBOX_RESULT, 0, messageBoxAnswerWord(answer));
}

// Finds the control (dialogs on the desktop first, then in the client area); a missing
// dialog or control makes the operation do nothing and report nothing.
void WindowExecutor::controlOperation(WindowMessage& message) {
    // param1 packs both the dialog id and the control id.
    const uint16_t controlId = controlIdOf(message.param1);
    QWidget* control = findControl(findDialog(dialogIdOf(message.param1), window_.clientArea()), controlId);
    if (control == nullptr) return;
    const ControlKind kind = controlKind(control);
    const std::string text = bufferText(message.buffer2);
    switch (message.number) {
    case UM_CTL_CLEAR:
        // Clearing applies only to list boxes, combo boxes and multi-line edits; any other control
        // is left alone.
        if (kind == ControlKind::ListBox || kind == ControlKind::ComboBox || kind == ControlKind::MultiLineEdit) {
            clearControl(control);
        }
        break;
    case UM_CTL_SET:
        switch (kind) {
        case ControlKind::Static:
        case ControlKind::PushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: setControlText(control, text); break;
        case ControlKind::EntryField:
            // The limit is never below 1024 and always fits the decoded text: a 1500-character
            // text sets 1500, a 20-character one sets 1024.
            setTextLimit(control, std::max<int>(ENTRY_FIELD_LIMIT, textFromBytes(text).size()));
            setControlText(control, text);
            break;
        // Multi-line edits insert the text rather than replacing their contents.
        case ControlKind::MultiLineEdit: insertEditText(control, text); break;
        case ControlKind::ListBox:
        case ControlKind::ComboBox:
            // Once a list holds MAX_LIST_ITEMS, further items are dropped without a report.
            if (listItemCount(control) < MAX_LIST_ITEMS) appendListItem(control, text, CLIENT_ITEM_HANDLE);
            break;
        default: break;
        }
        break;
    // Only the low 16 bits of param2 are used as the item index.
    case UM_CTL_SELECT: selectListItem(control, int(message.param2 & 0xFFFF)); break;
    case UM_CTL_ENABLE:
        // Text other than ENABLE or DISABLE changes nothing, but check boxes and radio buttons
        // still report their state.
        if (text == "ENABLE") setControlEnabled(control, true);
        if (text == "DISABLE") setControlEnabled(control, false);
        if (kind == ControlKind::CheckBox || kind == ControlKind::RadioButton) {
            sendEvent(controlId, checkStateText(checkStateOf(control)));
        }
        break;
    default: break;
    }
}

bool WindowExecutor::closeConnection() {
    // A second close reports success without asking again or sending anything.
    if (closed_) return true;
    if (activeEditSessions_.load() > 0) {
        const int answer = qv::showMessageBox(QString::fromLatin1(CLOSING_QUESTION), QStringLiteral("Closing..."),
                                              MB_YESNO | MB_ICONEXCLAMATION | MB_MOVEABLE, window_.frameWindow());
        if (answer != MBID_YES) return false;
    }
    // MSG_CLOSE goes out before closed_ is set, because sendEvent and execute stop everything once
    // it is true.
    sink_.send(makeEmptyMessage(MSG_CLOSE));
    closed_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window_.endConnection();
    return true;
}

void WindowExecutor::runEditCommand(int commandId) {
    // Command ids outside the edit set are ignored.
    if (isEditCommand(commandId)) qv::runEditCommand(commandId, context_);
}

void WindowExecutor::setFocusedEditControl(QWidget* control) { context_.focusedEditControl = control; }

// This returns null once the recorded control has been destroyed.
QWidget* WindowExecutor::focusedEditControl() const { return context_.focusedEditControl.data(); }

}  // namespace qv
