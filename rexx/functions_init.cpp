// WinInit: prepares a connection of one of three kinds and returns its handle.
// "NPIPES" takes the hand-off from the agent at once; "TCP/IP" and "APPCLU" only record
// the target, and WinOpen makes the connection.
#include <cerrno>

#include "platform/named_pipe.h"
#include "rexx/call_result.h"
#include "rexx/connection.h"
#include "rexx/entry_points.h"
#include "rexx/text.h"
#include "rexx/transport.h"
#include "rexx/variables.h"
#include "shared/byte_order.h"

using namespace qv;
using namespace qv::rexx;

namespace {

// Set into QUORVANE.VERSION after each WinInit that returns a handle.
constexpr char VERSION_TEXT[] = "Quorvane 1.0B Build 97057";
constexpr int SYNTAX_BAD_KIND = 1006;
constexpr int SYNC_REFUSED = 1009;
constexpr int MEMORY_NO_BLOCK = 1008;
constexpr int TCPIP_HOST_NOT_FOUND = 1101;
// Longer LU and mode names are cut to these lengths in prepareAppc.
constexpr size_t APPC_LU_NAME_LIMIT = 39;
constexpr size_t APPC_MODE_NAME_LIMIT = 8;

// Encodes a fresh block with the kind and no transport handle, replacing the record's block bytes
// under the lock.
void writeSignature(ClientConnection& connection, uint16_t kind) {
    ConnectionBlock block;
    block.kind = kind;
    block.handle = NO_TRANSPORT;
    std::lock_guard hold(connection.stateLock);
    encodeBlock(block, connection.block.data());
}

// "NPIPES": the agent on this machine hands over a connection. A server name has no
// Linux equivalent and is refused with PIPE_REMOTE_NAME before anything is opened.
std::string prepareNamedPipe(ClientConnection& connection, const std::string& target) {
    // Compared after WinInit upper-cased it, so "local" is accepted too.
    if (target != "LOCAL") return errorText("NPIPES", PIPE_REMOTE_NAME);
    const PipeHandOffResult handOff = requestPipeConnection(connection);
    if (!handOff.open.ok()) return errorText("NPIPES", handOff.open.code);
    // Checked only once opening succeeded; a failure to open reports its own code under NPIPES.
    if (handOff.outcome == HandOff::Refused) return errorText("SYNC", SYNC_REFUSED);
    if (handOff.outcome == HandOff::Broken) return errorText("MEMORY", MEMORY_NO_BLOCK);
    return {};
}

std::string prepareTcp(ClientConnection& connection, const std::string& host, const std::string* portText) {
    // The signature is written before the target is looked up; when the look-up fails, WinInit
    // drops the unregistered record anyway.
    writeSignature(connection, KIND_TCPIP);
    if (prepareTcpTarget(connection, host, portText) == TcpTargetOutcome::HostNotFound) return errorText("TCPIP", TCPIP_HOST_NOT_FOUND);
    return {};
}

void prepareAppc(ClientConnection& connection, const std::string& luName, const std::string* modeName) {
    ConnectionBlock block;
    block.kind = KIND_APPC;
    block.handle = NO_TRANSPORT;
    // A 45-character LU name keeps its first 39 characters; the mode name is written only when a
    // third argument was given and not omitted.
    block.setName(luName.substr(0, APPC_LU_NAME_LIMIT));
    if (modeName != nullptr) block.setModeName(modeName->substr(0, APPC_MODE_NAME_LIMIT));
    std::lock_guard hold(connection.stateLock);
    encodeBlock(block, connection.block.data());
}

}  // namespace

QV_REXX_FUNCTION(RexxWinInit) {
    (void)function;
    (void)queue;
    if (!argumentCountFits(argc, 2, 3)) return CALL_INVALID;
    const std::string kind = upperCase(argumentText(argv, 0));
    // All three known kinds are six characters long; a five-character kind passes this check and
    // gets the MEMORY error of the last branch.
    if (kind.size() < 5 || kind.size() > 6) {
        setResult(result, errorText("SYNTAX", SYNTAX_BAD_KIND));
        return CALL_DONE;
    }
    const std::string target = argumentText(argv, 1);
    const std::string option = argc == 3 ? argumentText(argv, 2) : std::string();
    // Null when there are only two arguments or the third is omitted, so an omitted port or mode
    // is told apart from an empty one; it points at option, which lives until the call returns.
    const std::string* optionGiven = argc == 3 && !argumentOmitted(argv, 2) ? &option : nullptr;

    std::unique_ptr<ClientConnection> connection = newConnection();
    std::string failure;
    if (kind == "NPIPES") {
        failure = prepareNamedPipe(*connection, upperCase(target));
    } else if (kind == "TCP/IP") {
        failure = prepareTcp(*connection, target, optionGiven);
    } else if (kind == "APPCLU") {
        prepareAppc(*connection, target, optionGiven);
    } else {
        failure = errorText("MEMORY", MEMORY_NO_BLOCK);
    }
    // On failure the record, never registered, is freed when connection leaves scope, and the
    // program gets no handle.
    if (!failure.empty()) {
        setResult(result, failure);
        return CALL_DONE;
    }
    // Only from here on can the record be found by its handle.
    setResult(result, registerConnection(std::move(connection)));
    VarSet("QUORVANE.VERSION", VERSION_TEXT);
    return CALL_DONE;
}
