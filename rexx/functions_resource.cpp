// WinRes: creates a resource in the RES. stem, with defaults or as a copy of another.
#include "rexx/call_result.h"
#include "rexx/entry_points.h"
#include "rexx/handle_check.h"
#include "rexx/resources.h"
#include "rexx/text.h"

using namespace qv::rexx;

namespace {

constexpr int RES_BAD_TYPE = 1004;

}  // namespace

QV_REXX_FUNCTION(RexxResCreate) {
    (void)function;
    (void)queue;
    // An omitted owner cannot name a SUBS list, and the source must be given.
    if (argc != 4 || argumentOmitted(argv, 2) || argumentText(argv, 3).empty()) return CALL_INVALID;
    ClientConnection* connection = connectionArgument(argv, result);
    if (connection == nullptr) return CALL_DONE;
    const std::string type = upperCase(argumentText(argv, 1));
    if (!isResourceType(type)) {
        setResult(result, errorText("RES", RES_BAD_TYPE));
        return CALL_DONE;
    }
    const uint16_t n = CreateResource(*connection, type, argumentText(argv, 2), resourceNumber(argumentText(argv, 3)));
    // The counter wrapped to 0, which is never a resource number.
    setResult(result, n == 0 ? errorText("RES", RES_BAD_TYPE) : std::to_string(n));
    return CALL_DONE;
}
