// Scenario runner for the REXX tests; see rexx_run.h.
#include "rexx_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "regina_environment.h"
#include "shared/message_codes.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_node.h"
#include "test_waits.h"

namespace qvrexx_test {
namespace {

// READY_WAIT_MS bounds the wait for the peer's ready file, and SCRIPT_WAIT_MS bounds regina's run
// before it is killed.
constexpr int READY_WAIT_MS = 10000;
constexpr int SCRIPT_WAIT_MS = 30000;

}  // namespace

Scenario makeScenario(std::string script, std::string transport, std::string handoff) {
    Scenario scenario;
    scenario.script = std::move(script);
    scenario.transport = std::move(transport);
    scenario.handoff = std::move(handoff);
    // Only "appc" gets a node configuration; other transports leave nodeConfig empty, so
    // runScenario starts no node for them.
    if (scenario.transport == "appc") scenario.nodeConfig = qvtest::nodeConfig("NETA.WKS1");
    return scenario;
}

Outcome runScenario(const Scenario& scenario) {
    Outcome outcome;
    const std::string dir = qvtest::makeScratchDir("rexx");
    const std::string rulesPath = dir + "/peer-rules.txt";
    const std::string recordPath = dir + "/record.txt";
    const std::string readyPath = dir + "/ready";
    // The peer loads its rules when it starts and exits if it cannot, so this file must be written
    // before the peer is launched.
    std::ofstream(rulesPath) << scenario.peerRules;

    qvtest::TestNode node;
    // Every early return leaves the defaults in place: finished is false and exitStatus is -1.
    if (!scenario.nodeConfig.empty() && !node.startInOwnDirectories(scenario.nodeConfig)) {
        outcome.errors = "the node did not start: " + node.process().errors();
        return outcome;
    }
    qvtest::ChildProcess peer;
    std::vector<std::string> peerCommand{qvtest::binDir() + "/qvrexx_scripted_peer", "--transport", scenario.transport, "--script",
                                         rulesPath, "--record", recordPath, "--ready", readyPath, "--handoff", scenario.handoff};
    if (!scenario.peerPort.empty()) peerCommand.insert(peerCommand.end(), {"--port", scenario.peerPort});
    if (!peer.start(peerCommand)) return outcome;
    // The peer writes the ready file under another name and renames it, so once it exists its
    // whole content (the TCP/IP port) can be read.
    if (!qvtest::eventually([&] { return std::filesystem::exists(readyPath); }, READY_WAIT_MS)) {
        outcome.errors = "the peer did not get ready: " + peer.errors();
        return outcome;
    }

    // A name that does not start with '/' is taken as relative to the QV_REXX_SCRIPTS directory.
    const std::string script = scenario.script.front() == '/' ? scenario.script : std::string(QV_REXX_SCRIPTS) + "/" + scenario.script;
    std::vector<std::string> command{qvtest::reginaProgram(), script};
    // The transport's first argument: the TCP/IP port, or the word "appc".
    if (scenario.transport == "tcp") command.push_back(qvtest::readFileBytes(readyPath));
    if (scenario.transport == "appc") command.push_back("appc");
    // The scenario's own arguments follow the transport argument.
    command.insert(command.end(), scenario.arguments.begin(), scenario.arguments.end());
    qvtest::ChildProcess regina;
    std::map<std::string, std::string> environment = qvtest::reginaEnvironment();
    // std::map::insert keeps existing keys, so the scenario can add variables but cannot replace
    // those reginaEnvironment already sets.
    environment.insert(scenario.environment.begin(), scenario.environment.end());
    if (!regina.start(command, environment, dir)) return outcome;
    outcome.exitStatus = regina.wait(SCRIPT_WAIT_MS);
    // A status of -1 means regina did not end within SCRIPT_WAIT_MS, and it is then killed.
    outcome.finished = outcome.exitStatus != -1;
    if (!outcome.finished) regina.stop(SIGKILL);
    // Let the peer record the end of the connections before it is stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.stop(SIGTERM);

    // The record file is read only after the peer is stopped, so it includes each "c<n> END" the
    // peer wrote when a connection ended.
    outcome.output = qvtest::linesOf(regina.output());
    outcome.errors += regina.errors();
    outcome.records = qvtest::linesOf(qvtest::readFileBytes(recordPath));
    return outcome;
}

// Connection 2 selects lines starting with "c2 "; the trailing space keeps "c1 " from matching
// "c10 ".
std::vector<std::string> recordsOf(const Outcome& outcome, int connection) { return notesOf(outcome, "c" + std::to_string(connection)); }

std::vector<std::string> notesOf(const Outcome& outcome, const std::string& tag) {
    const std::string prefix = tag + " ";
    std::vector<std::string> notes;
    for (const std::string& line : outcome.records) {
        // rfind with position 0 is a starts-with test; only the text after the tag and its space
        // is kept.
        if (line.rfind(prefix, 0) == 0) notes.push_back(line.substr(prefix.size()));
    }
    return notes;
}

std::vector<std::string> appcRecordSizes(const std::vector<std::string>& messages) {
    std::vector<std::string> sizes;
    for (const std::string& hex : messages) {
        if (hex == "END") continue;
        std::string line = "16";
        // hex.size() / 2 is the message's byte count, less its 16 header bytes; for example 16 +
        // 5000 bytes gives "16 4096 904", and a message with no payload gives just "16".
        for (size_t left = hex.size() / 2 - 16; left > 0;) {
            const size_t piece = std::min<size_t>(left, 4096);
            line += " " + std::to_string(piece);
            left -= piece;
        }
        sizes.push_back(line);
    }
    return sizes;
}

std::string headerHex(uint32_t code, uint32_t length, uint16_t param16, uint32_t param32) {
    std::string bytes;
    // For example, code 0x0102 becomes "02010000", while length and param32 are written most
    // significant byte first.
    for (int shift = 0; shift < 32; shift += 8) bytes += char((code >> shift) & 0xFF);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((length >> shift) & 0xFF);
    // These are the two flag bytes, always zero here.
    bytes += std::string(2, '\0');
    bytes += char(param16 >> 8);
    bytes += char(param16 & 0xFF);
    for (int shift = 24; shift >= 0; shift -= 8) bytes += char((param32 >> shift) & 0xFF);
    return bytesHex(bytes);
}

std::string textMessageHex(uint32_t code, const std::string& text, uint16_t param16, uint32_t param32) {
    // The announced length counts the trailing NUL, so "AB" gives length 3.
    return headerHex(code, uint32_t(text.size() + 1), param16, param32) + bytesHex(text + std::string(1, '\0'));
}

std::string bareHex(uint32_t code, const std::string& text, uint16_t param16, uint32_t param32) {
    return headerHex(code, uint32_t(text.size()), param16, param32) + bytesHex(text);
}

std::string itemHex(const std::vector<std::string>& fields) {
    std::string payload;
    // For example, {"A", ""} gives 41 EF FF EF and then the NUL: a payload of 5 bytes.
    for (const std::string& field : fields) payload += (field.empty() ? std::string("\xFF") : field) + "\xEF";
    payload += std::string(1, '\0');
    return headerHex(qv::MSG_DLG_ITEM, uint32_t(payload.size())) + bytesHex(payload);
}

void expectCleanRun(const Outcome& outcome, const std::string& errors) {
    EXPECT_TRUE(outcome.finished) << "regina did not end in time";
    EXPECT_EQ(outcome.exitStatus, 0);
    // The comparison is exact, so any extra standard-error output fails it.
    EXPECT_EQ(outcome.errors, errors);
}

}  // namespace qvrexx_test
