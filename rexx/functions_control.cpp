// WinData, WinEnab and WinDisa: send a control's content or state, taken from its
// RES. tails, to the open dialog that owns it.
#include "rexx/call_result.h"
#include "rexx/entry_points.h"
#include "rexx/handle_check.h"
#include "rexx/text.h"
#include "rexx/transport.h"
#include "rexx/variables.h"
#include "shared/message_codes.h"

using namespace qv;
using namespace qv::rexx;

namespace {

constexpr int TYPE_DOES_NOT_QUALIFY = 1003;

// The control number n and the dialog that owns it (RES.n.OWNER), as every control
// message carries them.
struct ControlAddress {
    uint16_t control;
    uint32_t dialog;
};

ControlAddress controlAddress(const RXSTRING* arguments) {
    const uint16_t n = resourceNumber(argumentText(arguments, 1));
    return {n, resourceNumber(VarFetch(resourceVariable(n, "OWNER")))};
}

bool isList(const std::string& type) { return type == "LISTBOX" || type == "MLISTBOX" || type == "COMBOBOX"; }

// The MSG_CTL_SET of each item or line DATA.1 .. DATA.k, appended to `messages`; returns k.
uint16_t itemMessages(const ControlAddress& at, bool editBox, std::vector<Message>& messages) {
    const uint16_t count = resourceNumber(VarFetch(resourceVariable(at.control, "DATA.0")));
    for (unsigned i = 1; i <= count; ++i) {
        std::string item = VarFetch(resourceVariable(at.control, "DATA." + std::to_string(i)));
        if (editBox) item += "\r\n";
        messages.push_back(makeTextMessage(MSG_CTL_SET, item, at.control, at.dialog));
    }
    return count;
}

// Sends all the messages of the control's content, or none of them when one is too long
// for the transport; the result text.
std::string sendData(ClientConnection& connection, const ControlAddress& at) {
    const std::string type = upperCase(VarFetch(resourceVariable(at.control, "TYPE")));
    const bool text = type == "FIELD" || type == "BUTTON" || type == "LABEL";
    if (!text && !isList(type) && type != "EDITBOX") return errorText("DATA", TYPE_DOES_NOT_QUALIFY);

    std::vector<Message> messages{makeEmptyMessage(MSG_CTL_CLEAR, at.control, at.dialog)};
    std::string outcome;
    if (text) {
        const std::string data = VarFetch(resourceVariable(at.control, "DATA"));
        messages.push_back(makeTextMessage(MSG_CTL_SET, data, at.control, at.dialog));
        outcome = std::to_string(data.size());
    } else {
        const uint16_t count = itemMessages(at, type == "EDITBOX", messages);
        if (isList(type)) {
            // qvconn reports selections only from lists whose second item the client inserted.
            if (count == 1) messages.push_back(makeTextMessage(MSG_CTL_SET, "", at.control, at.dialog));
            messages.push_back(makeTextMessage(MSG_CTL_SELECT, VarFetch(resourceVariable(at.control, "DATA")), at.control, at.dialog));
        }
        outcome = std::to_string(count);
    }
    if (std::string refused = tooLongError(connection, messages); !refused.empty()) return refused;
    for (const Message& message : messages) SendMessage(connection, message);
    return outcome;
}

// WinEnab and WinDisa: `word` is "ENABLE" or "DISABLE", `area` the error area.
APIRET changeEnabling(ULONG argc, PRXSTRING argv, PRXSTRING result, const char* word, const char* state, const char* area) {
    if (!argumentCountFits(argc, 2, 2)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    const ControlAddress at = controlAddress(argv);
    const std::string type = upperCase(VarFetch(resourceVariable(at.control, "TYPE")));
    if (type != "BUTTON" && type != "RADIOBUTTON" && type != "CHECKBOX" && type != "LABEL") {
        setResult(result, errorText(area, TYPE_DOES_NOT_QUALIFY));
        return CALL_DONE;
    }
    SendMessage(*connection, makeBareTextMessage(MSG_CTL_ENABLE, word, at.control, at.dialog));
    VarSet(resourceVariable(at.control, "STATUS"), state);
    setResult(result, word);
    return CALL_DONE;
}

}  // namespace

QV_REXX_FUNCTION(RexxWinData) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 2, 2)) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    setResult(result, sendData(*connection, controlAddress(argv)));
    return CALL_DONE;
}

QV_REXX_FUNCTION(RexxWinEnab) {
    (void)function;
    (void)queue;
    return changeEnabling(argc, argv, result, "ENABLE", "ENABLED", "ENAB");
}

QV_REXX_FUNCTION(RexxWinDisa) {
    (void)function;
    (void)queue;
    return changeEnabling(argc, argv, result, "DISABLE", "DISABLED", "DISA");
}
