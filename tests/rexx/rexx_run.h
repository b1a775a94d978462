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
    std::string transport = "pipe";  // "pipe" or "tcp"
    std::string handoff = "ready";  // the agent's answer: "ready", "fail" or "hangup"
    std::string peerRules;          // the peer's script (see scripted_peer.cpp)
    std::vector<std::string> arguments;  // after the TCP/IP port, when there is one
    std::string peerPort;                // the peer's TCP/IP port; empty: a free one
    std::map<std::string, std::string> environment;  // added to regina's
};

Scenario makeScenario(std::string script, std::string transport = "pipe", std::string handoff = "ready");

struct Outcome {
    bool finished = false;           // regina ended within the time limit
    int exitStatus = -1;
    std::vector<std::string> output;  // the lines the script said
    std::string errors;               // regina's standard error
    std::vector<std::string> records;  // "c<n> <hex>" per message the peer received
};

// Starts the peer, runs the script (the TCP/IP port, if any, is its first argument)
// with a bounded wait, stops the peer and returns what happened.
Outcome runScenario(const Scenario& scenario);

// The records of connection `connection`, hex only.
std::vector<std::string> recordsOf(const Outcome& outcome, int connection);

// The expected hex of a message header, written field by field: code least significant
// byte first, flags 0, length, param16 and param32 most significant byte first.
std::string headerHex(uint32_t code, uint32_t length, uint16_t param16 = 0, uint32_t param32 = 0);
// The hex of raw bytes.
using qvtest::bytesHex;
// A whole message with a text payload followed by its NUL.
std::string textMessageHex(uint32_t code, const std::string& text, uint16_t param16 = 0, uint32_t param32 = 0);

}  // namespace qvrexx_test
