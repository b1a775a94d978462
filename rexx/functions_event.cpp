// WinEvent and WinWait: hands the queued events to the REXX program one at a time as
// statements to execute, after bringing the RES. stem up to date (and QUORVANE.EDIT
// for the notices of editing sessions); switches qvconn's busy pointer.
#include "rexx/call_result.h"
#include "rexx/entry_points.h"
#include "rexx/event_statement.h"
#include "rexx/handle_check.h"
#include "rexx/text.h"
#include "rexx/transport.h"
#include "rexx/variables.h"
#include "shared/message_codes.h"

using namespace qv;
using namespace qv::rexx;

namespace {

constexpr char LEAVE[] = "LEAVE";
// Also the answer for a connection that was never opened: no event will ever come.
constexpr char NO_EVENT[] = "CALL ERRPROC EVENT 9998";
constexpr std::string_view SELECTED = "ITEMSELECTED";
constexpr std::string_view SELECTED_ENTER = "ITEMSELECTED_ENTER";

// Where WinEvent leaves the news of an editing notice: "SAVED <path>" (the client stored
// a save), "NOTSAVED <path>" (it could not; the file is as it was) or "CLOSED <path>"
// (the editor ended and the file is closed).
constexpr char EDIT_NEWS_VARIABLE[] = "QUORVANE.EDIT";

std::string editNews(const Message& notice) {
    const char* word = notice.header.code == MSG_SAVE_OK ? "SAVED " : notice.header.code == MSG_SAVE_FAILED ? "NOTSAVED " : "CLOSED ";
    return word + notice.text();
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Applies what a MSG_EVENT reports to the stem and returns the statement for it.
std::string deliverEvent(const Message& event) {
    const uint16_t n = event.header.param16;
    const bool hasPayload = !event.payload.empty();
    const std::string text = event.text();
    const std::string type = VarFetch(resourceVariable(n, "TYPE"));

    if (type == "CHECKBOX" || type == "RADIOBUTTON") {
        if (hasPayload) VarSet(resourceVariable(n, "STATUS"), text);
    } else if (type == "FIELD") {
        VarSet(resourceVariable(n, "DATA"), text);
    } else if (type == "LISTBOX" || type == "MLISTBOX" || type == "COMBOBOX") {
        if (!hasPayload) {
            VarSet(resourceVariable(n, "DATA"), "");
        } else if (startsWith(text, SELECTED_ENTER)) {
            VarSet(resourceVariable(n, "DATA"), text.substr(SELECTED_ENTER.size()));
        } else if (startsWith(text, SELECTED)) {
            VarSet(resourceVariable(n, "DATA"), text.substr(SELECTED.size()));
        }
    } else if (type == "EDITBOX") {
        const std::vector<std::string> lines = editBoxLines(text);
        for (size_t i = 0; i < lines.size(); ++i) VarSet(resourceVariable(n, "DATA." + std::to_string(i + 1)), lines[i]);
        VarSet(resourceVariable(n, "DATA.0"), std::to_string(lines.size()));
    } else if (type == "DIALOG" && (text == "DIALOGCLOSE" || text == "CLOSE")) {
        // The dialog is gone: it may be opened again with WinDlg OPEN.
        VarSet(resourceVariable(n, "STATUS"), "CLOSED");
    }

    const std::string call = "CALL " + VarFetch(resourceVariable(n, "PROC")) + " " + std::to_string(n) + " ";
    if (type == "FIELD" || type == "EDITBOX") return call + type + "CHANGED";
    return call + eventLiteral(text);
}

}  // namespace

QV_REXX_FUNCTION(RexxWinEvent) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 1, 1)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    Message entry;
    switch (connection->events.take(entry)) {
    case EventQueue::Taken::NeverOpened:
        setResult(result, NO_EVENT);
        return CALL_DONE;
    case EventQueue::Taken::Ended:
        // The receive thread is gone and its last word (MSG_CLOSE or MSG_LOST) was given.
        setResult(result, LEAVE);
        return CALL_DONE;
    case EventQueue::Taken::Entry:
        break;
    }
    switch (entry.header.code) {
    case MSG_CLOSE:
    case MSG_LOST:
        setResult(result, LEAVE);
        break;
    case MSG_EVENT:
        setResult(result, deliverEvent(entry));
        break;
    case MSG_SAVE_OK:
    case MSG_SAVE_FAILED:
    case MSG_EDIT_CLOSED:
        // An editing notice: the program finds the news in QUORVANE.EDIT.
        VarSet(EDIT_NEWS_VARIABLE, editNews(entry));
        setResult(result, "NOP");
        break;
    default:
        setResult(result, "NOP");
        break;
    }
    return CALL_DONE;
}

QV_REXX_FUNCTION(RexxWinWait) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 2, 2)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    const std::string state = argumentText(argv, 1);
    const bool busy = state == "ON" || state == "On" || state == "on";
    SendMessage(*connection, makeEmptyMessage(busy ? MSG_BUSY_ON : MSG_BUSY_OFF));
    setResult(result, state);
    return CALL_DONE;
}
