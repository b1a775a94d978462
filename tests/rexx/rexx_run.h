// Runs one REXX test script under regina against the scripted peer and collects what
// both saw: the script's output lines and the messages the peer received, as hex.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "test_files.h"

namespace qvrexx_test {

struct Scenario {
    std::string script;             // file name in tests/rexx/scripts, or an absolute path
    std::string transport = "pipe";  // "pipe", "tcp" or "appc"
    std::string handoff = "ready";  // the agent's answer: "ready", "fail", "hangup", ... (see scripted_peer.cpp)
    std::string peerRules;          // the peer's script (see scripted_peer.cpp)
    std::vector<std::string> arguments;  // after the TCP/IP port or "appc", when there is one
    std::string peerPort;                // the peer's TCP/IP port; empty: a free one
    std::map<std::string, std::string> environment;  // added to regina's
    // When not empty, a node runs with this configuration in the test's own directories
    // while the peer and regina run (for "appc": LU NETA.WKS1 with the mode #INTER).
    std::string nodeConfig;
};

Scenario makeScenario(std::string script, std::string transport = "pipe", std::string handoff = "ready");

struct Outcome {
    bool finished = false;           // regina ended within the time limit
    int exitStatus = -1;
    std::vector<std::string> output;  // the lines the script said
    std::string errors;               // regina's standard error
    std::vector<std::string> records;  // "c<n> <hex>" per message the peer received, and its other notes
};

// Starts the node (if any) and the peer, runs the script (its first argument is the
// TCP/IP port over TCP/IP, the word "appc" over APPC) with a bounded wait, stops the
// peer and returns what happened.
Outcome runScenario(const Scenario& scenario);

// The records of connection `connection`, hex only.
std::vector<std::string> recordsOf(const Outcome& outcome, int connection);
// The peer's notes tagged `tag` (such as "r1" or "q2"), without the tag.
std::vector<std::string> notesOf(const Outcome& outcome, const std::string& tag);

// The sizes of the records the messages (whole messages in hex; "END" is skipped) travel
// in over APPC, as the peer notes them: the 16-byte header, then the payload in pieces
// of at most 4096 bytes.
std::vector<std::string> appcRecordSizes(const std::vector<std::string>& messages);

// The expected hex of a message header, written field by field: code least significant
// byte first, flags 0, length, param16 and param32 most significant byte first.
std::string headerHex(uint32_t code, uint32_t length, uint16_t param16 = 0, uint32_t param32 = 0);
// The hex of raw bytes.
using qvtest::bytesHex;
// A whole message with a text payload followed by its NUL.
std::string textMessageHex(uint32_t code, const std::string& text, uint16_t param16 = 0, uint32_t param32 = 0);
// A whole message with a text payload sent without its NUL.
std::string bareHex(uint32_t code, const std::string& text, uint16_t param16 = 0, uint32_t param32 = 0);
// A whole MSG_DLG_ITEM: nine fields, each followed by 0xEF, an empty one written as
// 0xFF, then the NUL.
std::string itemHex(const std::vector<std::string>& fields);

// Checks that regina ended in time with exit status 0 and said `errors` (nothing, by
// default) on standard error.
void expectCleanRun(const Outcome& outcome, const std::string& errors = "");

}  // namespace qvrexx_test
