// WinMsgBx: shows a message box through qvconn and returns the word of the button the
// user pressed, or "ERROR" when there is no answer (no transport, or the connection
// ended while waiting); "ERROR TCPIP 1112", with nothing sent, for a text too long for
// the transport.
#include "rexx/call_result.h"
#include "rexx/entry_points.h"
#include "rexx/handle_check.h"
#include "rexx/transport.h"
#include "shared/message_codes.h"

using namespace qv;
using namespace qv::rexx;

QV_REXX_FUNCTION(RexxWinMsgBox) {
    (void)function;
    (void)queue;
    if (argc != 3) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    const Message request = makeTextMessage(MSG_MSGBOX, argumentText(argv, 1) + char(ITEM_SEPARATOR) + argumentText(argv, 2));
    if (std::string refused = tooLongError(*connection, {request}); !refused.empty()) {
        setResult(result, refused);
        return CALL_DONE;
    }
    connection->reply.clear();
    if (SendMessage(*connection, request) != 0) {
        setResult(result, "ERROR");
        return CALL_DONE;
    }
    const std::optional<std::string> answer = connection->reply.wait();
    setResult(result, answer ? *answer : std::string("ERROR"));
    return CALL_DONE;
}
