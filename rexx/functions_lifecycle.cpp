// WinOpen, WinClose, WinTerm, WinCheck and WinDlg: a connection's and its dialogs' lives.
#include <cerrno>
#include <cstdio>

#include "rexx/appc_receiver.h"
#include "rexx/call_result.h"
#include "rexx/entry_points.h"
#include "rexx/handle_check.h"
#include "rexx/resources.h"
#include "rexx/text.h"
#include "rexx/transport.h"
#include "rexx/variables.h"
#include "shared/message_codes.h"

using namespace qv;
using namespace qv::rexx;

namespace {

// WinOpen resets the resource counter to this value after a successful open, and createOnPath
// numbers each new resource counter + 1. So the first resource made after WinOpen is 1001.
constexpr uint16_t FIRST_RESOURCE_COUNTER = 1000;
// Each code below is passed to errorText together with an area name (TCPIP, APPC, NPIPES, DIALOG)
// to build the function's result text.
constexpr int SETUP_FAILED = 1109;
constexpr int OPEN_NOT_SENT = 1110;   // MSG_OPEN's header could not be written
constexpr int TITLE_NOT_SENT = 1111;  // its title could not be written
// WinClose uses PIPE_ALREADY_CLOSED for a named-pipe connection and ALREADY_CLOSED for every other
// kind.
constexpr int PIPE_ALREADY_CLOSED = 1012;
constexpr int ALREADY_CLOSED = 1120;
constexpr int DIALOG_NOT_A_DIALOG = 1002;
constexpr int DIALOG_NOT_CLOSED = 1003;
constexpr int DIALOG_BAD_ACTION = 1004;
constexpr int DIALOG_CANNOT_SEND = 1005;

// Reads the transport under stateLock, because openPipeTransport and tcpReceiver set it under the
// same lock.
bool transportWasOpened(const ClientConnection& connection) {
    std::lock_guard hold(connection.stateLock);
    return bool(connection.transport);
}

// Opens the transport and sends MSG_OPEN; the result text ("0" or an error).
std::string openConnection(ClientConnection& connection, const Message& open) {
    // Any kind other than KIND_NPIPE or KIND_TCPIP takes the APPC path at the end of the function.
    const uint16_t kind = connectionKind(connection);
    // The size is checked before any transport is opened, so a title that is too long leaves the
    // connection as it was. fitsTransport always passes named pipes.
    if (!fitsTransport(connection, open)) return errorText(transportArea(kind), MESSAGE_TOO_LONG);

    if (kind == KIND_NPIPE) {
        // A connection program's pipe serves one session; a second would find it busy.
        if (transportWasOpened(connection)) return errorText("NPIPES", EISCONN);
        // The result of SendMessage is not checked on this path; once the pipe has opened, the
        // result is "0".
        const Status opened = openPipeTransport(connection);
        if (!opened.ok()) return errorText("NPIPES", opened.code);
        SendMessage(connection, open);
        return "0";
    }
    if (kind == KIND_TCPIP) {
        // An open session is not started twice; one that WinClose ended, that broke or
        // that never came about is taken back, and the agent is asked for a new one.
        if (transportHandle(connection) != NO_TRANSPORT && !connection.closeSent) return errorText("TCPIP", SETUP_FAILED);
        // The earlier session is forgotten and closeSent is cleared before a new receive thread
        // starts, so the new session does not inherit the old close.
        forgetSession(connection);
        connection.closeSent = false;
        // Blocks until the receive thread posts setUp. This fails when the connect or the hand-off
        // did not produce a transport handle.
        if (!openTcpTransport(connection)) return errorText("TCPIP", SETUP_FAILED);
        // PayloadFailed means the header went out but the title did not (TITLE_NOT_SENT). Every
        // other non-Written delivery falls through to OPEN_NOT_SENT.
        switch (deliverMessage(connection, open)) {
        case Delivery::Written: return "0";
        case Delivery::PayloadFailed: return errorText("TCPIP", TITLE_NOT_SENT);
        case Delivery::NoTransport:
        case Delivery::TooLong:
        case Delivery::HeaderFailed: break;
        }
        return errorText("TCPIP", OPEN_NOT_SENT);
    }
    if (!openAppcTransport(connection)) return errorText("APPC", SETUP_FAILED);
    const Delivery delivery = deliverMessage(connection, open);
    if (delivery == Delivery::Written) return "0";
    const bool titleLost = delivery == Delivery::PayloadFailed;
    if (titleLost || delivery == Delivery::HeaderFailed) {
        // Only a failed header (#1) or a failed title (#2) is reported on stderr, with the APPC
        // send's return code. NoTransport and TooLong print nothing.
        std::fprintf(stderr, "Error: CMSEND #%d RC=%d\n", titleLost ? 2 : 1, int(lastSendFailure(*connection.appc)));
    }
    return errorText("APPC", titleLost ? TITLE_NOT_SENT : OPEN_NOT_SENT);
}

// The whole definition is built and size-checked before MSG_DLG_BEGIN. So a refused dialog sends
// nothing and its STATUS stays CLOSED.
std::string openDialog(ClientConnection& connection, uint16_t n) {
    const std::optional<std::vector<Message>> items = dialogDefinition(n);
    if (!items) return errorText("DIALOG", DIALOG_CANNOT_SEND);
    if (std::string refused = tooLongError(connection, *items); !refused.empty()) return refused;
    SendMessage(connection, makeEmptyMessage(MSG_DLG_BEGIN));
    SendDialogDefinition(connection, *items);
    // A dialog that owns itself (OWNER equal to its own number, which createOnPath sets for owner
    // "0") is shown with owner 0. For example, dialog 1001 with OWNER 1001 sends 0, and OWNER 1005
    // sends 1005.
    const uint16_t owner = resourceNumber(VarFetch(resourceVariable(n, "OWNER")));
    SendMessage(connection, makeEmptyMessage(MSG_DLG_SHOW, owner == n ? 0 : owner));
    // STATUS becomes OPENED whatever SendMessage returned for the messages above.
    VarSet(resourceVariable(n, "STATUS"), "OPENED");
    return "OPENED";
}

}  // namespace

QV_REXX_FUNCTION(RexxWinOpen) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 2, 3)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    // The optional third argument counts only when, upper-cased, it is exactly MINIMIZE. It sets
    // the MSG_OPEN parameter to 1.
    const bool minimize = argc == 3 && upperCase(argumentText(argv, 2)) == "MINIMIZE";
    const Message open = makeBareTextMessage(MSG_OPEN, argumentText(argv, 1), minimize ? 1 : 0);
    const std::string outcome = openConnection(*connection, open);
    // The counter is reset only on "0". A failed open leaves resource numbering as it was.
    if (outcome == "0") setResourceCounter(*connection, FIRST_RESOURCE_COUNTER);
    setResult(result, outcome);
    return CALL_DONE;
}

QV_REXX_FUNCTION(RexxWinClose) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 1, 1)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    const uint16_t kind = connectionKind(*connection);
    // With no transport handle, nothing is sent and closeSent is left unchanged.
    if (transportHandle(*connection) == NO_TRANSPORT) {
        setResult(result, errorText(transportArea(kind), kind == KIND_NPIPE ? PIPE_ALREADY_CLOSED : ALREADY_CLOSED));
        return CALL_DONE;
    }
    SendMessage(*connection, makeEmptyMessage(MSG_CLOSE));
    // closeSent lets a later WinOpen on TCP/IP start a new session instead of refusing with
    // SETUP_FAILED.
    connection->closeSent = true;
    if (kind == KIND_NPIPE) {
        // A pipe is shut down at once. For TCP/IP and APPC, the receive thread is released and
        // joined only if its event queue has already ended.
        closePipeTransport(*connection);
    } else {
        // The TCP/IP or APPC receive thread ends once qvconn's own MSG_CLOSE has arrived.
        letReceiverFinish(*connection);
    }
    setResult(result, handleText(*connection));
    return CALL_DONE;
}

QV_REXX_FUNCTION(RexxWinTerm) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 1, 1)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    // The result is "0" once the handle has passed the check.
    releaseConnection(connection);
    setResult(result, "0");
    return CALL_DONE;
}

QV_REXX_FUNCTION(RexxWinStatus) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 1, 1)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    setResult(result, transportHandle(*connection) == NO_TRANSPORT ? "CLOSED" : "OPEN");
    return CALL_DONE;
}

// The arguments are the handle, the dialog's resource number and the action. The TYPE and STATUS
// checks apply to all three actions, so ADD and DROP also need a CLOSED dialog.
QV_REXX_FUNCTION(RexxWinDialog) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 3, 3)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    const uint16_t n = resourceNumber(argumentText(argv, 1));
    // Only the first six characters are compared, so any TYPE beginning with DIALOG passes.
    if (VarFetch(resourceVariable(n, "TYPE")).substr(0, 6) != "DIALOG") {
        setResult(result, errorText("DIALOG", DIALOG_NOT_A_DIALOG));
        return CALL_DONE;
    }
    if (VarFetch(resourceVariable(n, "STATUS")).substr(0, 6) != "CLOSED") {
        setResult(result, errorText("DIALOG", DIALOG_NOT_CLOSED));
        return CALL_DONE;
    }
    const std::string action = upperCase(argumentText(argv, 2));
    if (action == "OPEN") {
        setResult(result, openDialog(*connection, n));
    } else if (action == "ADD" || action == "DROP") {
        const uint32_t code = action == "ADD" ? MSG_MENU_ADD : MSG_MENU_DROP;
        // The menu entry carries the dialog's MENUNAME as text and its number as parameter.
        const Message entry = makeTextMessage(code, VarFetch(resourceVariable(n, "MENUNAME")), n);
        std::string refused = tooLongError(*connection, {entry});
        if (refused.empty()) SendMessage(*connection, entry);
        // ADDED or DROPPED is returned whenever the size check passed, whatever SendMessage
        // returned.
        setResult(result, refused.empty() ? (action == "ADD" ? "ADDED" : "DROPPED") : refused);
    } else {
        setResult(result, errorText("DIALOG", DIALOG_BAD_ACTION));
    }
    return CALL_DONE;
}
