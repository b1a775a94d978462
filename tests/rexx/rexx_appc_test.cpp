// The REXX function package over APPC, under regina, against the scripted peer playing
// the agent and qvconn on a node of the test's own: a whole session (each message cut
// into records as qvconn reads them), one APPC connection per process, every way the
// set-up can fail with its text on standard error, and the programs a failed or ended
// session leaves at the node (none).
#include <gtest/gtest.h>

#include <chrono>

#include "rexx_run.h"
#include "shared/message_codes.h"
#include "test_node.h"

using namespace qvrexx_test;

namespace {

constexpr char IN_USE[] = "Error: APPC connection already open\n";

}  // namespace

TEST(RexxAppc, ASessionRunsOverTheTwoConversations) {
    Scenario scenario = makeScenario("appc.rexx", "appc");
    const std::string longText(5000, 'f');
    scenario.peerRules =
        "on MSG_DLG_SHOW 1\n  event 1002 PUSHBUTTON\n  event 1003 " + longText + "\n"
        "on MSG_MSGBOX 1\n  msgbox NO\n  close\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        "version=Quorvane 1.0B Build 97057", "check=CLOSED", "open=0", "check=OPEN", "dlg=OPENED", "msgbox=NO",
        "statement=CALL DLGPROC 1002 'PUSHBUTTON'", "statement=CALL DLGPROC 1003 FIELDCHANGED", "statement=LEAVE",
        // The 5000-byte event came in pieces and whole.
        "field=5000 fff",
        // qvconn has closed, and the session stays until WinClose.
        "check=OPEN", "wait=ON", "close=1", "check=CLOSED", "term=0",
        "open2=0", "term2=0", "open3=0",
    };
    EXPECT_EQ(outcome.output, expected);

    const std::vector<std::string> first = {
        bareHex(qv::MSG_OPEN, "Over APPC"),
        headerHex(qv::MSG_DLG_BEGIN, 0),
        itemHex({"2", "DIALOG", "1001", "1001 DIALOG", "4", "4", "125", "150", "CLOSED"}),
        itemHex({"0", "BUTTON", "1002", "1002 BUTTON", "4", "4", "40", "15", "ENABLED"}),
        itemHex({"0", "FIELD", "1003", "1003 FIELD", "4", "4", "75", "10", "ENABLED"}),
        headerHex(qv::MSG_DLG_SHOW, 0),
        textMessageHex(qv::MSG_MSGBOX, std::string(5000, '?') + "\xEFyesno"),
        // Sent after qvconn's MSG_CLOSE: the send conversation was still there.
        headerHex(qv::MSG_BUSY_ON, 0),
        headerHex(qv::MSG_CLOSE, 0),
        "END",
    };
    EXPECT_EQ(recordsOf(outcome, 1), first);
    // One SEND_DATA for the header, one per payload piece of at most 4096 bytes.
    EXPECT_EQ(notesOf(outcome, "r1"), appcRecordSizes(first));
    // WinTerm of an open connection, and the program's end with one open: the session ends.
    EXPECT_EQ(recordsOf(outcome, 2), (std::vector<std::string>{bareHex(qv::MSG_OPEN, "Left open"), "END"}));
    EXPECT_EQ(recordsOf(outcome, 3), (std::vector<std::string>{bareHex(qv::MSG_OPEN, "Never closed"), "END"}));
}

TEST(RexxAppc, AProcessHoldsOneConnectionAtATime) {
    Scenario scenario = makeScenario("appc_second.rexx", "appc");
    // qvconn does not answer the first connection's close.
    scenario.peerRules = "on MSG_MSGBOX 1\n  msgbox YES\non MSG_MSGBOX 2\n  msgbox YES\non MSG_CLOSE 2\n  close\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome, std::string(IN_USE) + IN_USE);
    const std::vector<std::string> expected = {
        "first=0", "second=ERROR APPC 1109", "twice=ERROR APPC 1109", "check=OPEN CLOSED", "msgbox=YES", "close=1",
        // The closed connection gives the session up at once.
        "second=0", "event=LEAVE", "check=CLOSED OPEN", "msgbox=YES", "close=1", "term=0 0",
    };
    EXPECT_EQ(outcome.output, expected);
    // Neither connection carried anything of the other.
    const std::vector<std::string> first = {bareHex(qv::MSG_OPEN, "First"), textMessageHex(qv::MSG_MSGBOX, "Still mine?\xEFYESNO"),
                                            headerHex(qv::MSG_CLOSE, 0), "END"};
    EXPECT_EQ(recordsOf(outcome, 1), first);
    const std::vector<std::string> second = {bareHex(qv::MSG_OPEN, "Second"), textMessageHex(qv::MSG_MSGBOX, "Yours?\xEFYESNO"),
                                             headerHex(qv::MSG_CLOSE, 0), "END"};
    EXPECT_EQ(recordsOf(outcome, 2), second);
}

TEST(RexxAppc, EverySetUpFailureGives1109AndItsText) {
    const std::vector<std::string> refused = {
        "check=CLOSED", "open=ERROR APPC 1109", "check=CLOSED", "event=CALL ERRPROC EVENT 9998", "msgbox=ERROR",
        "close=ERROR APPC 1120", "term=0",
    };
    const std::vector<std::string> opened = {"check=CLOSED", "open=0", "check=OPEN", "close=1", "term=0"};
    struct Case {
        const char* name;
        const char* handoff;
        bool node;
        std::string lu, mode;  // "-": the default
        std::string errors;
        bool open;
        std::map<std::string, std::string> environment = {};
        std::string nodeLines = {};
    };
    const Case cases[] = {
        {"AgentRefuses", "fail", true, "-", "-", "", false},
        {"AgentHangsUp", "hangup", true, "-", "-", "Error: CMRCV #1 RC=18\n", false},
        {"AgentSendsNoConnectionBlock", "badblock", true, "-", "-", "", false},
        {"AgentNeverAnswers", "silent", true, "-", "-", "Error: CMRCV #1 RC=20\n", false, {{"QUORVANE_HANDOFF_WAIT_MS", "400"}}},
        {"QvconnHasNoPrograms", "noprograms", true, "-", "-", "Error: APALLC RC=0300\n", false},
        {"ModeUnknownToTheNode", "ready", true, "-", "#BATCH", "Error: CMALLC RC=19\n", false},
        {"PartnerUnknownToTheNode", "ready", true, "NETA.WKS9", "-", "Error: CMALLC RC=19\n", false},
        {"PartnerNameTooLong", "ready", true, "NETA.PARTNERLU1234", "-", "Error: CMSPLN [NETA.PARTNERLU1234] RC=24\n", false},
        {"NoNode", "ready", false, "-", "-", "Error: CMALLC RC=20\n", false},
        {"NoRunTime", "ready", false, "-", "-", "Error: No RunTime\n", false,
         {{"QUORVANE_APPC_LIBRARY", "/nonexistent/libqvappc.so"}}},
        {"AnswerInPieces", "pieces", true, "-", "-", "", true},
        {"ModeGiven", "ready", true, "-", "#BATCH", "", true, {}, "mode #BATCH\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a node the peer plays the agent of the named pipe, which nobody asks.
        Scenario scenario = makeScenario("appc_handoff.rexx", c.node ? "appc" : "pipe", c.handoff);
        if (c.node) scenario.nodeConfig = qvtest::nodeConfig("NETA.WKS1", c.nodeLines);
        scenario.arguments = {c.lu, c.mode};
        if (!c.node) scenario.arguments.insert(scenario.arguments.begin(), "appc");
        scenario.environment = c.environment;
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = runScenario(scenario);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        expectCleanRun(outcome, c.errors);
        EXPECT_EQ(outcome.output, c.open ? opened : refused);
        // A refused hand-off is not followed by any allocate to qvconn's programs.
        if (!c.open) {
            EXPECT_EQ(recordsOf(outcome, 1), std::vector<std::string>{});
        }
    }
}

TEST(RexxAppc, NoProgramsAreLeftAtTheNodeAfterAFailedOrEndedSession) {
    Scenario scenario = makeScenario("appc_cleanup.rexx", "appc", "noprograms,ready");
    const std::string probes300 = "  probe QUORVANE.300.RECV.REXX\n  probe QUORVANE.300.SEND.REXX\n";
    const std::string probes301 = "  probe QUORVANE.301.RECV.REXX\n  probe QUORVANE.301.SEND.REXX\n";
    scenario.peerRules = "on MSG_MSGBOX 2\n" + probes300 + probes301 + "  msgbox OK\non MSG_CLOSE 2\n  close\n" +
                         "on MSG_MSGBOX 3\n" + probes301 + "  probe QUORVANE.302.RECV.REXX\n  msgbox OK\non MSG_CLOSE 3\n  close\n";
    const Outcome outcome = runScenario(scenario);
    // The first hand-off names a qvconn (process id 300) without programs.
    expectCleanRun(outcome, "Error: APALLC RC=0300\n");
    const std::vector<std::string> expected = {"open1=ERROR APPC 1109", "open2=0", "msgbox2=OK", "close2=1",
                                               "open3=0",                "msgbox3=OK", "close3=1",  "term=0"};
    EXPECT_EQ(outcome.output, expected);
    // The client's own programs for qvconn 301 exist while that session runs, none of
    // the failed set-up's are left, and none of the ended session's.
    const std::vector<std::string> second = {"QUORVANE.300.RECV.REXX undefined", "QUORVANE.300.SEND.REXX undefined",
                                             "QUORVANE.301.RECV.REXX defined", "QUORVANE.301.SEND.REXX defined"};
    EXPECT_EQ(notesOf(outcome, "q2"), second);
    const std::vector<std::string> third = {"QUORVANE.301.RECV.REXX undefined", "QUORVANE.301.SEND.REXX undefined",
                                            "QUORVANE.302.RECV.REXX defined"};
    EXPECT_EQ(notesOf(outcome, "q3"), third);
}
