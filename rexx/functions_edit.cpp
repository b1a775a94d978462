// WinEdit: hands a file of this machine to the workstation's record editor. qvconn
// echoes the request; the receive thread then opens the file, answers here with the
// file system name and full path (or an error text) and sends the records afterwards.
#include "rexx/call_result.h"
#include "rexx/client_files.h"
#include "rexx/entry_points.h"
#include "rexx/handle_check.h"
#include "rexx/text.h"
#include "rexx/transport.h"
#include "shared/message_codes.h"

using namespace qv;
using namespace qv::rexx;

namespace {

constexpr int NO_ANSWER = 1202;

}  // namespace

QV_REXX_FUNCTION(RexxWinEdit) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 2, 3)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    EditRequest request{argumentText(argv, 1), argc == 3 && upperCase(argumentText(argv, 2)) == "NOSAVE"};
    const Message message = makeBareTextMessage(request.browse ? MSG_BROWSE_REQUEST : MSG_EDIT_REQUEST, request.name);
    if (std::string refused = tooLongError(*connection, {message}); !refused.empty()) {
        setResult(result, refused);
        return CALL_DONE;
    }
    connection->reply.clear();
    // Recorded before sending: the echo may come back at once.
    expectEditEcho(*connection, std::move(request));
    std::optional<std::string> answer;
    if (SendMessage(*connection, message) == 0) answer = connection->reply.wait();
    // An echo that comes after this point opens nothing.
    forgetEditRequest(*connection);
    setResult(result, answer ? *answer : errorText("FILE", NO_ANSWER));
    return CALL_DONE;
}
