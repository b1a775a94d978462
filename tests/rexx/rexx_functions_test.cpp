// The REXX function package under regina, against a scripted agent and qvconn: RES.
// stems, the bytes of every message a function sends, events turned into statements,
// the ends of a connection, hand-off failures and limits, TCP/IP and APPC (their payload
// limit and reopening), a busy connection pipe, edge cases, and bad calls of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netdb.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

#include "rexx_run.h"
#include "shared/message_codes.h"

using namespace qvrexx_test;

namespace {

std::string repeated(char c, size_t count) { return std::string(count, c); }

// True when a listener could take `port` on the loopback address now.
bool portIsFree(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

}  // namespace

TEST(RexxStems, WinResFillsDefaultsAndCopiesSubtrees) {
    const Outcome outcome = runScenario(makeScenario("stems.rexx"));
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        "open=0",
        "dialog.TYPE=DIALOG", "dialog.STATUS=CLOSED", "dialog.OWNER=1001", "dialog.SUBS=1002", "dialog.DATA=1001 DIALOG",
        "dialog.PROC=DLGPROC", "dialog.X=4", "dialog.Y=4", "dialog.W=125", "dialog.H=150", "dialog.MENUNAME=Dialog 1001",
        "button.TYPE=BUTTON", "button.STATUS=ENABLED", "button.OWNER=1001", "button.SUBS=", "button.DATA=1002 BUTTON",
        "button.PROC=DLGPROC", "button.X=4", "button.Y=4", "button.W=40", "button.H=15",
        "res0subs=1001",
        "bad=ERROR RES 1004",
        // The refused type used up no number.
        "field.TYPE=FIELD", "field.STATUS=ENABLED", "field.OWNER=1001", "field.DATA=1003 FIELD", "field.W=75", "field.H=10",
        "checkbox.STATUS=UNCHECKED", "radio.STATUS=UNCHECKED",
        "menu.DATA=(Item ~1(SubItem ~1,SubItem ~2))",
        "list.DATA=", "list.DATA.0=0", "edit.DATA=", "edit.DATA.0=0",
        "owned.OWNER=1001",
        "dialog.SUBS=1002 1003 1004 1005 1006 1007 1008 1009",
        // Copy of an opened dialog with two buttons: three consecutive numbers.
        "copy=1013 1010 1011 1012",
        "copy.STATUS=CLOSED", "copy.OWNER=1013", "copy.SUBS=1014 1015",
        "copy1.TYPE=BUTTON", "copy1.OWNER=1013", "copy1.DATA=First", "copy1.X=20", "copy1.STATUS=ENABLED",
        "copy2.TYPE=BUTTON", "copy2.OWNER=1013", "copy2.STATUS=DISABLED",
        "res0subs=1001 1010 1013",
        "listcopy.DATA= 2", "listcopy.DATA.0=0", "listsource.DATA.0=2", "listsource.DATA.1=one",
        "loopcopy=1019 1020",
        "blankowner=0",
    };
    EXPECT_EQ(outcome.output, expected);
}

TEST(RexxMessages, EachFunctionSendsItsMessagesByteForByte) {
    const Outcome outcome = runScenario(makeScenario("messages.rexx"));
    expectCleanRun(outcome);
    const std::vector<std::string> expectedOutput = {
        "open=0", "dlg=OPENED", "status=OPENED", "again=ERROR DIALOG 1003", "button=ERROR DIALOG 1002",
        "action=ERROR DIALOG 1004", "add=ADDED", "drop=DROPPED", "owned=OPENED",
        "list3=3", "list1=1", "edit=2", "field=0", "check=ERROR DATA 1003", "lower=3",
        "enab=ENABLE ENABLED", "disa=DISABLE DISABLED", "enabfield=ERROR ENAB 1003", "disafield=ERROR DISA 1003",
        "waiton=On", "waitoff=oN", "open2=0", "open3=0",
    };
    EXPECT_EQ(outcome.output, expectedOutput);

    const uint16_t list = 1005, edit = 1006, field = 1007, check = 1008, dialog = 1001;
    const std::vector<std::string> expectedFirst = {
        bareHex(qv::MSG_OPEN, "Title"),  // no terminator, not minimized
        // WinDlg OPEN of a dialog with two buttons: begin, three items, show.
        headerHex(qv::MSG_DLG_BEGIN, 0),
        itemHex({"2", "DIALOG", "1001", "1001 DIALOG", "4", "4", "125", "150", "CLOSED"}),
        itemHex({"0", "BUTTON", "1002", "1002 BUTTON", "4", "4", "40", "15", "ENABLED"}),
        itemHex({"0", "BUTTON", "1003", "", "4", "4", "40", "15", "ENABLED"}),
        headerHex(qv::MSG_DLG_SHOW, 0, 0),  // a top-level dialog has no owner
        textMessageHex(qv::MSG_MENU_ADD, "Dialog 1001", 1001),
        textMessageHex(qv::MSG_MENU_DROP, "Dialog 1001", 1001),
        headerHex(qv::MSG_DLG_BEGIN, 0),
        itemHex({"0", "DIALOG", "1004", "1004 DIALOG", "4", "4", "125", "150", "CLOSED"}),
        headerHex(qv::MSG_DLG_SHOW, 0, 1001),  // owned by dialog 1001
        // A list of three items.
        headerHex(qv::MSG_CTL_CLEAR, 0, list, dialog),
        textMessageHex(qv::MSG_CTL_SET, "a", list, dialog),
        textMessageHex(qv::MSG_CTL_SET, "b", list, dialog),
        textMessageHex(qv::MSG_CTL_SET, "c", list, dialog),
        textMessageHex(qv::MSG_CTL_SELECT, " 2", list, dialog),
        // A list of one item gets an empty second item.
        headerHex(qv::MSG_CTL_CLEAR, 0, list, dialog),
        textMessageHex(qv::MSG_CTL_SET, "a", list, dialog),
        textMessageHex(qv::MSG_CTL_SET, "", list, dialog),
        textMessageHex(qv::MSG_CTL_SELECT, " 2", list, dialog),
        // An edit box: each line with CR LF, no selection.
        headerHex(qv::MSG_CTL_CLEAR, 0, edit, dialog),
        textMessageHex(qv::MSG_CTL_SET, "line one\r\n", edit, dialog),
        textMessageHex(qv::MSG_CTL_SET, "line two\r\n", edit, dialog),
        // An empty field, then one whose type was assigned in lower case.
        headerHex(qv::MSG_CTL_CLEAR, 0, field, dialog),
        textMessageHex(qv::MSG_CTL_SET, "", field, dialog),
        headerHex(qv::MSG_CTL_CLEAR, 0, field, dialog),
        textMessageHex(qv::MSG_CTL_SET, "abc", field, dialog),
        // WinEnab and WinDisa: the word without terminator.
        bareHex(qv::MSG_CTL_ENABLE, "ENABLE", check, dialog),
        bareHex(qv::MSG_CTL_ENABLE, "DISABLE", 1002, dialog),
        headerHex(qv::MSG_BUSY_ON, 0),
        headerHex(qv::MSG_BUSY_OFF, 0),
        headerHex(qv::MSG_CLOSE, 0),
        "END",
    };
    EXPECT_EQ(recordsOf(outcome, 1), expectedFirst);
    const std::vector<std::string> minimized = {bareHex(qv::MSG_OPEN, "Tiny", 1), headerHex(qv::MSG_CLOSE, 0), "END"};
    EXPECT_EQ(recordsOf(outcome, 2), minimized);
    const std::vector<std::string> emptyTitle = {headerHex(qv::MSG_OPEN, 0, 0), headerHex(qv::MSG_CLOSE, 0), "END"};
    EXPECT_EQ(recordsOf(outcome, 3), emptyTitle);
}

TEST(RexxEvents, QueuedEventsBecomeStatementsAndUpdateTheStem) {
    Scenario scenario = makeScenario("events.rexx");
    scenario.peerRules =
        "on MSG_DLG_SHOW\n"
        "  event 1001 DIALOGOPENING\n"
        "  event 1002 PUSHBUTTON\n"
        "  event 1007 It's here\n"
        "  event 1007 say \"hi\" it's\n"
        "  event 1008 one\\r\\ntwo\n"
        "  event 1008 it's\\n\n"
        "  event 1003 hello world\n"
        "  event 1003 \n"
        "  event 1004 one\\r\\ntwo\n"
        "  event 1004 solo\\r\\n\n"
        "  event 1005 ITEMSELECTED_ENTER 3\n"
        "  event 1005 ITEMSELECTED 1 2\n"
        "  event 1005 SOMETHING\n"
        "  bare-event 1005\n"
        "  event 1006 CHECKED\n"
        "  bare-event 1006\n"
        "  event 1001 DIALOGCLOSE\n"
        "on MSG_MSGBOX\n"
        "  msgbox YES\n"
        "  close\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        "msgbox=YES",
        // All events were queued before the message box answer: they come in order, at once.
        "statement=CALL DLGPROC 1001 'DIALOGOPENING'",
        "proc 1001: DIALOGOPENING | 1001 DIALOG | OPENED | RES.1001.DATA.0 | RES.1001.DATA.1 | RES.1001.DATA.2",
        "statement=CALL DLGPROC 1002 'PUSHBUTTON'",
        "proc 1002: PUSHBUTTON | 1002 BUTTON | ENABLED | RES.1002.DATA.0 | RES.1002.DATA.1 | RES.1002.DATA.2",
        // An apostrophe chooses double quotes; a double quote inside them is doubled.
        "statement=CALL MYPROC 1007 \"It's here\"",
        "myproc 1007: It's here",
        "statement=CALL MYPROC 1007 \"say \"\"hi\"\" it's\"",
        "myproc 1007: say \"hi\" it's",
        // A line end cannot stand in a quoted literal (REXX ends the clause there): a
        // text that holds one goes as a hexadecimal string, read back byte for byte.
        "statement=CALL HEXPROC 1008 '6F6E650D0A74776F'x",
        "hexproc 1008: 6F6E650D0A74776F",
        "statement=CALL HEXPROC 1008 '697427730A'x",
        "hexproc 1008: 697427730A",
        "statement=CALL DLGPROC 1003 FIELDCHANGED",
        "proc 1003: FIELDCHANGED | hello world | ENABLED | RES.1003.DATA.0 | RES.1003.DATA.1 | RES.1003.DATA.2",
        "statement=CALL DLGPROC 1003 FIELDCHANGED",
        "proc 1003: FIELDCHANGED |  | ENABLED | RES.1003.DATA.0 | RES.1003.DATA.1 | RES.1003.DATA.2",
        "statement=CALL DLGPROC 1004 EDITBOXCHANGED",
        "proc 1004: EDITBOXCHANGED |  | ENABLED | 2 | one | two",
        // One line with its line end: one line; the longer event's second line stays.
        "statement=CALL DLGPROC 1004 EDITBOXCHANGED",
        "proc 1004: EDITBOXCHANGED |  | ENABLED | 1 | solo | two",
        // The whole 18-character keyword goes.
        "statement=CALL DLGPROC 1005 'ITEMSELECTED_ENTER 3'",
        "proc 1005: ITEMSELECTED_ENTER 3 |  3 | ENABLED | 0 | RES.1005.DATA.1 | RES.1005.DATA.2",
        "statement=CALL DLGPROC 1005 'ITEMSELECTED 1 2'",
        "proc 1005: ITEMSELECTED 1 2 |  1 2 | ENABLED | 0 | RES.1005.DATA.1 | RES.1005.DATA.2",
        "statement=CALL DLGPROC 1005 'SOMETHING'",
        "proc 1005: SOMETHING |  1 2 | ENABLED | 0 | RES.1005.DATA.1 | RES.1005.DATA.2",
        "statement=CALL DLGPROC 1005 ''",
        "proc 1005:  |  | ENABLED | 0 | RES.1005.DATA.1 | RES.1005.DATA.2",
        "statement=CALL DLGPROC 1006 'CHECKED'",
        "proc 1006: CHECKED | 1006 CHECKBOX | CHECKED | RES.1006.DATA.0 | RES.1006.DATA.1 | RES.1006.DATA.2",
        // An event without payload leaves a check box's state alone.
        "statement=CALL DLGPROC 1006 ''",
        "proc 1006:  | 1006 CHECKBOX | CHECKED | RES.1006.DATA.0 | RES.1006.DATA.1 | RES.1006.DATA.2",
        // DIALOGCLOSE returns the dialog to CLOSED.
        "statement=CALL DLGPROC 1001 'DIALOGCLOSE'",
        "proc 1001: DIALOGCLOSE | 1001 DIALOG | CLOSED | RES.1001.DATA.0 | RES.1001.DATA.1 | RES.1001.DATA.2",
        "statement=LEAVE",  // MSG_CLOSE from qvconn
        "again=LEAVE",      // and again, without waiting
        "dialog=CLOSED",
    };
    EXPECT_EQ(outcome.output, expected);
    const std::vector<std::string> messageBox = {textMessageHex(qv::MSG_MSGBOX, "Go on?\xEFYESNO")};
    const std::vector<std::string> records = recordsOf(outcome, 1);
    ASSERT_GE(records.size(), 4u);
    EXPECT_EQ(records[records.size() - 3], messageBox[0]);
}

TEST(RexxEnding, BrokenClosedAndClientClosedConnectionsLeave) {
    Scenario scenario = makeScenario("ending.rexx");
    scenario.peerRules = "on MSG_MSGBOX\n  hangup\non MSG_DLG_SHOW\n  close\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        // The peer hangs up while a message box waits.
        "msgbox=ERROR", "event=LEAVE", "again=LEAVE", "check=CLOSED", "close=ERROR NPIPES 1012", "term=0",
        // The peer sends MSG_CLOSE.
        "event=LEAVE", "again=LEAVE", "msgbox=ERROR", "closed=1", "second=ERROR NPIPES 1012", "term=0",
        // The client closes: its receive thread queues MSG_LOST.
        "checkfresh=OPEN", "reopen=ERROR NPIPES 106", "closed=1", "event=LEAVE", "check=CLOSED", "term=0",
        // Released while open; left open at the program's end.
        "term=0", "open=0",
    };
    EXPECT_EQ(outcome.output, expected);
}

struct HandOffCase {
    const char* transport;
    const char* handoff;
    std::vector<std::string> expected;
};

TEST(RexxHandOff, RefusedAndBrokenHandOffsGiveErrorTexts) {
    const std::vector<std::string> tcpRefused = {
        "npipes=ERROR NPIPES 2",  // no agent serves the pipe
        "check=CLOSED", "open=ERROR TCPIP 1109", "retry=ERROR TCPIP 1109", "check=CLOSED", "event=CALL ERRPROC EVENT 9998", "msgbox=ERROR",
        "close=ERROR TCPIP 1120", "term=0",
    };
    const std::vector<HandOffCase> cases = {
        {"pipe", "fail", {"npipes=ERROR SYNC 1009"}},
        {"pipe", "hangup", {"npipes=ERROR MEMORY 1008"}},
        {"pipe", "badblock", {"npipes=ERROR MEMORY 1008"}},
        {"tcp", "fail", tcpRefused},
        {"tcp", "hangup", tcpRefused},
        {"tcp", "badblock", tcpRefused},
    };
    for (const HandOffCase& c : cases) {
        SCOPED_TRACE(std::string(c.transport) + " " + c.handoff);
        Scenario scenario = makeScenario("handoff.rexx", c.transport, c.handoff);
        const Outcome outcome = runScenario(scenario);
        expectCleanRun(outcome);
        EXPECT_EQ(outcome.output, c.expected);
    }
}

TEST(RexxHandOff, AReadyAnswerArrivingInPiecesIsAssembled) {
    for (const char* transport : {"pipe", "tcp", "appc"}) {
        SCOPED_TRACE(transport);
        const Outcome outcome = runScenario(makeScenario("pieces.rexx", transport, "pieces"));
        expectCleanRun(outcome);
        const std::vector<std::string> expected = {"handle=1", "open=0", "check=OPEN", "term=0"};
        EXPECT_EQ(outcome.output, expected);
    }
}

TEST(RexxTcp, SessionOverTcpIp) {
    Scenario scenario = makeScenario("tcp.rexx", "tcp");
    scenario.peerRules =
        "on MSG_DLG_SHOW\n  event 1002 PUSHBUTTON\n"
        "on MSG_MSGBOX\n  msgbox NO\n  close\n"
        "on MSG_CLOSE 1\n"
        "on MSG_CLOSE 2\n  close\n"
        "on MSG_OPEN 4\n  close\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        "version=Quorvane 1.0B Build 97057", "check=CLOSED", "open=0", "check=OPEN", "dlg=OPENED", "msgbox=NO",
        "statement=CALL DLGPROC 1002 'PUSHBUTTON'", "statement=LEAVE", "close=1", "term=0",
        "byname=0", "close=1", "event=LEAVE", "term=0",
        "open3=0", "term3=0", "open4=0", "event4=LEAVE", "term4=0", "open5=0",
    };
    EXPECT_EQ(outcome.output, expected);
    const std::vector<std::string> first = {
        bareHex(qv::MSG_OPEN, "Over TCP"),
        headerHex(qv::MSG_DLG_BEGIN, 0),
        itemHex({"1", "DIALOG", "1001", "1001 DIALOG", "4", "4", "125", "150", "CLOSED"}),
        itemHex({"0", "BUTTON", "1002", "1002 BUTTON", "4", "4", "40", "15", "ENABLED"}),
        headerHex(qv::MSG_DLG_SHOW, 0),
        textMessageHex(qv::MSG_MSGBOX, "Really?\xEFyesno"),
        headerHex(qv::MSG_CLOSE, 0),
        "END",
    };
    EXPECT_EQ(recordsOf(outcome, 1), first);
    const std::vector<std::string> second = {bareHex(qv::MSG_OPEN, "By name"), headerHex(qv::MSG_CLOSE, 0), "END"};
    EXPECT_EQ(recordsOf(outcome, 2), second);
    // Released or left open without WinClose: the transport just ends.
    const std::vector<std::string> leftOpen = {bareHex(qv::MSG_OPEN, "Never closed"), "END"};
    EXPECT_EQ(recordsOf(outcome, 5), leftOpen);
}

TEST(RexxErrors, ForgedHandlesWrongCountsAndAbsurdArgumentsGiveTexts) {
    Scenario scenario = makeScenario("errors.rexx");
    scenario.peerRules = "on MSG_MSGBOX\n  msgbox " + repeated('A', 300) + "\n";
    const Outcome outcome = runScenario(scenario);
    // No APPC node runs for this test: the APPC connection's set-up says why it failed.
    expectCleanRun(outcome, "Error: CMALLC RC=20\n");

    const std::regex forgedLine(R"((Win\w+)\(x[^)]*\) handle (\S*) = (.*))");
    const std::regex unreadable("ERROR MEMORY 1011");
    const std::regex notABlock("ERROR MEMORY 1010");
    const std::regex eitherMemoryError("ERROR MEMORY 101[01]");
    size_t forged = 0;
    size_t counted = 0;
    std::vector<std::string> rest;
    for (const std::string& line : outcome.output) {
        std::smatch parts;
        if (std::regex_match(line, parts, forgedLine)) {
            // Per function: 0, abc, empty, -1, an overflow, inside a live record (readable,
            // not a block), 4096 bytes before one, and a released handle.
            const size_t column = forged++ % 8;
            const std::regex& wanted = column < 5 ? unreadable : column == 5 ? notABlock : eitherMemoryError;
            EXPECT_TRUE(std::regex_match(parts[3].str(), wanted)) << line;
        } else if (line.find(" -> ") != std::string::npos) {
            ++counted;
            EXPECT_NE(line.find("-> error 40"), std::string::npos) << line;
        } else {
            rest.push_back(line);
        }
    }
    EXPECT_EQ(forged, 13u * 8u);
    EXPECT_EQ(counted, 24u);
    const std::vector<std::string> expected = {
        "init5=ERROR MEMORY 1008", "init7=ERROR SYNTAX 1006", "initempty=ERROR SYNTAX 1006", "initlong=ERROR SYNTAX 1006",
        "initserver=ERROR NPIPES 1001", "inithost=ERROR TCPIP 1101",
        "hugetype=ERROR RES 1004", "dlgtext=ERROR DIALOG 1002", "dlgnegative=ERROR DIALOG 1002",
        "datahuge=ERROR DATA 1003", "enabempty=ERROR ENAB 1003",
        "dlglong=ERROR DIALOG 1005 CLOSED",  // an item longer than the buffer: refused, nothing sent
        "dlgloop=ERROR DIALOG 1005",          // a dialog among its own descendants
        "dlgfine=OPENED",
        "longresult=1000 www",  // a result longer than the interpreter's 256-byte buffer
        "longanswer=300",
        "appcopen=ERROR APPC 1109", "appcevent=CALL ERRPROC EVENT 9998", "appcmsgbox=ERROR", "appcdata=ERROR DATA 1003",
        "appcclose=ERROR APPC 1120", "appcterm=0",
        "version=Quorvane 1.0B Build 97057",
        "dropped=1",
    };
    EXPECT_EQ(rest, expected);
    // Only the good definition reached the peer, and the long message box went out whole.
    const std::vector<std::string> records = recordsOf(outcome, 1);
    const std::vector<std::string> wanted = {
        bareHex(qv::MSG_OPEN, "Errors"),
        headerHex(qv::MSG_DLG_BEGIN, 0),
        itemHex({"0", "DIALOG", "1001", "fine", "4", "4", "125", "150", "CLOSED"}),
        headerHex(qv::MSG_DLG_SHOW, 0),
        headerHex(qv::MSG_BUSY_OFF, 0),
        textMessageHex(qv::MSG_MSGBOX, repeated('?', 5000) + "\xEFOK"),
        headerHex(qv::MSG_CLOSE, 0),
        "END",
    };
    EXPECT_EQ(records, wanted);
}

TEST(RexxExample, ColourPickerRunsItsDialogToTheEnd) {
    Scenario scenario = makeScenario(std::string(QV_REXX_EXAMPLES) + "/colour_picker.rexx");
    scenario.peerRules =
        "on MSG_DLG_SHOW\n"
        "  event 1001 DIALOGOPENING\n"
        "  event 1004 Ann\n"
        "  event 1005 ITEMSELECTED 3\n"
        "  event 1006 CHECKED\n"
        "  event 1007 PUSHBUTTON\n"
        "  event 1005 ITEMSELECTED_ENTER 5\n"
        "  event 1002 MENUSELECT 2\n"
        "  event 1008 PUSHBUTTON\n"
        "  event 1002 MENUSELECT 3\n"
        "on MSG_MSGBOX\n  msgbox OK\n"
        "on MSG_MSGBOX\n  msgbox OK\n"
        "on MSG_MSGBOX\n  msgbox NO\n"
        "on MSG_MSGBOX\n  msgbox YES\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        "Connected to Quorvane 1.0B Build 97057",
        "event 1001 DIALOGOPENING -> Type your name and pick a colour.",
        "event 1004 FIELDCHANGED -> Hello, Ann!",
        "event 1005 ITEMSELECTED 3 -> You picked Yellow.",
        "event 1006 CHECKED -> Bold is now CHECKED",
        "event 1007 PUSHBUTTON -> Bold is now CHECKED",
        "event 1005 ITEMSELECTED_ENTER 5 -> You picked Blue.",
        "event 1002 MENUSELECT 2 -> The list is empty now.",
        "event 1008 PUSHBUTTON -> The list is empty now.",  // answered NO
        "event 1002 MENUSELECT 3 -> The list is empty now.",  // answered YES
        "Goodbye.",
    };
    EXPECT_EQ(outcome.output, expected);

    const std::vector<std::string> records = recordsOf(outcome, 1);
    auto contains = [&records](const std::string& hex) { return std::find(records.begin(), records.end(), hex) != records.end(); };
    EXPECT_TRUE(contains(itemHex({"8", "DIALOG", "1001", "Pick a colour", "4", "4", "200", "160", "CLOSED"})));
    EXPECT_TRUE(contains(itemHex({"0", "MENU", "1002", "(~File(~Clear list,E~xit),~Help(~About))", "4", "4", "75", "10", "ENABLED"})));
    for (const char* colour : {"Red", "Orange", "Yellow", "Green", "Blue", "Indigo", "Violet"}) {
        EXPECT_TRUE(contains(textMessageHex(qv::MSG_CTL_SET, colour, 1005, 1001))) << colour;
    }
    EXPECT_TRUE(contains(textMessageHex(qv::MSG_MSGBOX, "Name: Ann, colour: Yellow, bold: CHECKED\xEFOK")));
    EXPECT_TRUE(contains(textMessageHex(qv::MSG_MSGBOX, "Do you really want to quit?\xEFYESNO")));
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2], headerHex(qv::MSG_CLOSE, 0));
}

namespace {

// What the TCP/IP and APPC cases of a test expect to differ in.
struct StreamTransport {
    const char* name;  // the scenario's transport
    const char* area;  // of its error texts
};
const StreamTransport STREAM_TRANSPORTS[] = {{"tcp", "TCPIP"}, {"appc", "APPC"}};

}  // namespace

TEST(RexxTooLong, MessagesATcpIpOrAppcReceiverWouldSkipAreRefusedAndNothingIsSent) {
    for (const StreamTransport& transport : STREAM_TRANSPORTS) {
        SCOPED_TRACE(transport.name);
        const std::string refused = "ERROR " + std::string(transport.area) + " 1112";
        Scenario scenario = makeScenario("too_long.rexx", transport.name);
        scenario.peerRules = "on MSG_MSGBOX\n  msgbox OK\non MSG_EDIT_REQUEST\n  echo\n";
        const Outcome outcome = runScenario(scenario);
        expectCleanRun(outcome);
        const std::vector<std::string> expected = {
            "longtitle=" + refused, "check=CLOSED", "open=0", "field=" + refused, "fits=32767", "list=" + refused,
            "msgbox=" + refused, "dialog=" + refused + " CLOSED", "add=" + refused, "edit=" + refused, "close=1", "term=0"};
        EXPECT_EQ(outcome.output, expected);
        // Only what fits went out: the 32768-byte title and the field of 32767 bytes.
        const std::vector<std::string> records = {
            bareHex(qv::MSG_OPEN, repeated('T', 32768)),
            headerHex(qv::MSG_CTL_CLEAR, 0, 1002, 1001),
            textMessageHex(qv::MSG_CTL_SET, repeated('g', 32767), 1002, 1001),
            headerHex(qv::MSG_CLOSE, 0),
            "END",
        };
        EXPECT_EQ(recordsOf(outcome, 1), records);
        // Over APPC the 32768-byte title went as a header and eight pieces of 4096 bytes.
        if (std::string(transport.name) == "appc") {
            EXPECT_EQ(notesOf(outcome, "r1"), appcRecordSizes(records));
        }
    }
}

TEST(RexxTooLong, TheNamedPipeTakesEveryLength) {
    Scenario scenario = makeScenario("too_long.rexx", "pipe");
    // The named pipe takes the long file name; the client cannot open such a file.
    scenario.peerRules = "on MSG_MSGBOX\n  msgbox OK\non MSG_EDIT_REQUEST\n  echo\n";
    const Outcome outcome = runScenario(scenario);
    EXPECT_TRUE(outcome.finished);
    const std::vector<std::string> expected = {"longtitle=0", "check=OPEN", "open=ERROR NPIPES 106", "field=32768", "fits=32767",
                                               "list=3", "msgbox=OK", "dialog=OPENED OPENED", "add=ERROR DIALOG 1003",
                                               "edit=ERROR FILE 1205", "close=1", "term=0"};
    EXPECT_EQ(outcome.output, expected);
    const std::vector<std::string> records = recordsOf(outcome, 1);
    ASSERT_GE(records.size(), 5u);
    EXPECT_EQ(records[0], bareHex(qv::MSG_OPEN, repeated('t', 32769)));
}

TEST(RexxReopen, AHandleOpensAgainAfterWinCloseALostConnectionAndACutPayload) {
    for (const StreamTransport& transport : STREAM_TRANSPORTS) {
        SCOPED_TRACE(transport.name);
        Scenario scenario = makeScenario("reopen.rexx", transport.name);
        scenario.peerRules =
            "on MSG_CLOSE 1\n  close\n"
            "on MSG_OPEN 2\n  hangup\n"
            "on MSG_DLG_SHOW 3\n  cut 1001 DIALOGOPENING\n"
            "on MSG_MSGBOX 4\n  msgbox YES\n"
            "on MSG_CLOSE 4\n  close\n";
        const Outcome outcome = runScenario(scenario);
        const std::string area = transport.area;
        // Over APPC the open session's second WinOpen also says why on standard error.
        expectCleanRun(outcome, area == "APPC" ? "Error: APPC connection already open\n" : "");
        const std::vector<std::string> expected = {
            "open1=0", "again1=ERROR " + area + " 1109", "close1=1",
            // qvconn went away: LEAVE, and the handle is closed.
            "open2=0", "event2=LEAVE", "check2=CLOSED",
            // A payload cut off ends the session as MSG_CLOSE does: LEAVE, and the handle
            // stays until WinClose.
            "open3=0", "event3=LEAVE", "check3=OPEN", "close3=1", "closed3=CLOSED", "second3=ERROR " + area + " 1120",
            // A new session numbers its resources from 1001 again.
            "open4=0", "res4=1001", "msgbox4=YES", "close4=1", "event4=LEAVE", "term=0",
        };
        EXPECT_EQ(outcome.output, expected);
        const std::vector<std::string> first = {bareHex(qv::MSG_OPEN, "First"), headerHex(qv::MSG_CLOSE, 0), "END"};
        EXPECT_EQ(recordsOf(outcome, 1), first);
        const std::vector<std::string> second = {bareHex(qv::MSG_OPEN, "Second"), "END"};
        EXPECT_EQ(recordsOf(outcome, 2), second);
        const std::vector<std::string> third = recordsOf(outcome, 3);
        ASSERT_EQ(third.size(), 5u);
        EXPECT_EQ(third.front(), bareHex(qv::MSG_OPEN, "Third"));
        EXPECT_EQ(third[3], headerHex(qv::MSG_DLG_SHOW, 0));
        const std::vector<std::string> fourth = {bareHex(qv::MSG_OPEN, "Fourth"), textMessageHex(qv::MSG_MSGBOX, "Back?\xEFYESNO"),
                                                 headerHex(qv::MSG_CLOSE, 0), "END"};
        EXPECT_EQ(recordsOf(outcome, 4), fourth);
    }
}

TEST(RexxReopen, QvconnClosingRightAfterTheHandOffIsNeverLost) {
    for (const StreamTransport& transport : STREAM_TRANSPORTS) {
        SCOPED_TRACE(transport.name);
        const Outcome outcome = runScenario(makeScenario("close_at_once.rexx", transport.name, "closeafter"));
        expectCleanRun(outcome);
        const std::vector<std::string> expected = {"good=25"};
        EXPECT_EQ(outcome.output, expected);
    }
}

TEST(RexxHandOff, AnAgentThatNeverAnswersIsGivenUpAtTheLimit) {
    const std::vector<std::string> tcpSilent = {
        "npipes=ERROR NPIPES 2", "check=CLOSED", "open=ERROR TCPIP 1109", "retry=ERROR TCPIP 1109", "check=CLOSED",
        "event=CALL ERRPROC EVENT 9998", "msgbox=ERROR", "close=ERROR TCPIP 1120", "term=0",
    };
    const struct {
        const char* transport;
        std::vector<std::string> expected;
    } cases[] = {
        {"pipe", {"npipes=ERROR MEMORY 1008"}},
        {"tcp", tcpSilent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport);
        Scenario scenario = makeScenario("handoff.rexx", c.transport, "silent");
        scenario.environment["QUORVANE_HANDOFF_WAIT_MS"] = "400";
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = runScenario(scenario);
        const auto took = std::chrono::steady_clock::now() - start;
        expectCleanRun(outcome);
        EXPECT_EQ(outcome.output, c.expected);
        // Each hand-off waited its 400 ms, not the default minute.
        EXPECT_LT(took, std::chrono::seconds(15));
    }
}

TEST(RexxHandOff, ASecondClientOfAConnectionPipeIsRefusedAsBusy) {
    Scenario scenario = makeScenario("busy.rexx", "pipe", "samepipe");
    scenario.peerRules = "on MSG_MSGBOX\n  msgbox YES\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        "first=0", "second=ERROR NPIPES 231", "atonce=1", "term2=0", "msgbox=YES", "close=1", "term=0",
    };
    EXPECT_EQ(outcome.output, expected);
    // The first connection carried its own session and nothing of the second.
    const std::vector<std::string> first = {bareHex(qv::MSG_OPEN, "First"), textMessageHex(qv::MSG_MSGBOX, "Still mine?\xEFYESNO"),
                                            headerHex(qv::MSG_CLOSE, 0), "END"};
    EXPECT_EQ(recordsOf(outcome, 1), first);
}

TEST(RexxEdges, WinDataTypesTheCounterWrapAndCallsAfterWinClose) {
    const struct {
        const char* type;
        const char* result;
    } rows[] = {
        {"RADIOBUTTON", "ERROR DATA 1003"}, {"MENU", "ERROR DATA 1003"}, {"DIALOG", "ERROR DATA 1003"},
        {"CHECKBOX", "ERROR DATA 1003"},    {"LABEL", "10"},             {"COMBOBOX", "0"},
    };
    Scenario scenario = makeScenario("edges.rexx");
    std::string types;
    std::vector<std::string> expected;
    for (const auto& row : rows) {
        types += std::string(types.empty() ? "" : " ") + row.type;
        expected.push_back(std::string(row.type) + "=" + row.result);
    }
    scenario.arguments = {types};
    // Closed: WinDlg and WinWait answer as ever and send nothing.
    expected.insert(expected.end(), {"closed=1", "dlg=OPENED OPENED", "wait=ON"});
    // The counter runs from 65535 to 0, which is reported, then on from 1.
    expected.insert(expected.end(), {"last=65535", "wrapped=ERROR RES 1004", "next=1", "term=0"});
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    EXPECT_EQ(outcome.output, expected);
    const std::vector<std::string> records = recordsOf(outcome, 1);
    const std::vector<std::string> sent = {
        bareHex(qv::MSG_OPEN, "Edges"),
        // The label's and the combination box's data; the rest sent nothing.
        headerHex(qv::MSG_CTL_CLEAR, 0, 1006, 1001), textMessageHex(qv::MSG_CTL_SET, "1006 LABEL", 1006, 1001),
        headerHex(qv::MSG_CTL_CLEAR, 0, 1007, 1001), textMessageHex(qv::MSG_CTL_SELECT, "", 1007, 1001),
        headerHex(qv::MSG_CLOSE, 0), "END",
    };
    EXPECT_EQ(records, sent);
}

TEST(RexxEdges, WinInitWithoutAPortTakesTheServicesEntryElse7000) {
    // The services database of this machine decides; nothing can be added to it here.
    const servent* service = getservbyname("quorvane", "tcp");
    const uint16_t port = service != nullptr ? ntohs(uint16_t(service->s_port)) : 7000;
    if (!portIsFree(port)) GTEST_SKIP() << "port " << port << " is in use on this machine";
    Scenario scenario = makeScenario("edges.rexx", "tcp");
    scenario.peerPort = std::to_string(port);
    scenario.arguments = {"default"};
    scenario.peerRules = "on MSG_CLOSE\n  close\n";
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {"open=0", "close=1", "term=0"};
    EXPECT_EQ(outcome.output, expected);
    const std::vector<std::string> records = {bareHex(qv::MSG_OPEN, "Default port"), headerHex(qv::MSG_CLOSE, 0), "END"};
    EXPECT_EQ(recordsOf(outcome, 1), records);
}
