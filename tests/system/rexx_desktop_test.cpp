// A REXX dialog application end to end on a private X display: the real qvagent starts
// the real qvconn for a regina program, and xdotool, acting as the user, types into the
// entry field, selects list items, answers two message boxes, checks a check box and
// presses the buttons; the program's output must show each statement WinEvent returned
// and the RES. values it saw. Once over the named pipe, once over TCP/IP; and once the
// user ends it all, closing the dialog and then the connection.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "agent_on_desktop.h"
#include "system_probes.h"
#include "test_node.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

using qvtest::RexxProgram;
using qvtest::START_WAIT_MS;
using qvtest::STEP_WAIT_MS;

constexpr char SCRIPT[] = QV_SYSTEM_SCRIPTS "/dialog_round.rexx";
constexpr char DIALOG_TITLE[] = "^Quorvane system test$";
constexpr char CONNECTION_TITLE[] = "^QVCONN: System test run$";
constexpr char QUESTION_TITLE[] = "^Question\\?$";  // a message box whose text holds "?"

// The resource numbers the program printed: dialog, field, list, check box, Press, Quit.
struct DialogIds {
    std::string dialog, field, list, check, press, quit;
};

class RexxDesktop : public testing::Test, protected qvtest::AgentOnDesktop {
protected:
    void SetUp() override {
        std::string whyNot;
        if (!startDesktop(whyNot)) GTEST_SKIP() << whyNot;
    }

    // Starts the program with `arguments` and waits for its dialog, filled; gives the
    // resource numbers it printed and the dialog's window.
    void openDialog(RexxProgram& program, const std::vector<std::string>& arguments, DialogIds& ids, std::string& dialog,
                    const std::map<std::string, std::string>& environment = {}) {
        ASSERT_TRUE(program.start(SCRIPT, arguments, environment));
        ASSERT_TRUE(program.waitToSay("filled 3", START_WAIT_MS)) << program.transcript() << agent.errors();
        const std::vector<std::string> idLines = program.linesAfter("ids ");
        ASSERT_EQ(idLines.size(), 1u) << program.transcript();
        std::istringstream(idLines.front()) >> ids.dialog >> ids.field >> ids.list >> ids.check >> ids.press >> ids.quit;
        ASSERT_FALSE(ids.quit.empty()) << program.transcript();
        EXPECT_FALSE(desktop.waitForWindow(CONNECTION_TITLE, STEP_WAIT_MS).empty()) << "qvconn's window carries the program's title";
        dialog = desktop.waitForWindow(DIALOG_TITLE, STEP_WAIT_MS);
        ASSERT_FALSE(dialog.empty()) << agent.errors();
    }

    // After the program ended: qvconn's window goes, the agent goes on until SIGTERM.
    void expectSessionOver() {
        EXPECT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow("^QVCONN: ", 100).empty(); }, STEP_WAIT_MS))
            << "qvconn still shows its window after the connection was closed";
        EXPECT_TRUE(agent.running());
        EXPECT_EQ(stopAgent(), 0) << agent.errors();
    }

    // The whole user session with the program started with `arguments` (and
    // `environment` added to its own).
    void runDialogSession(const std::vector<std::string>& arguments, const std::string& screenshotName,
                          const std::map<std::string, std::string>& environment = {}) {
        RexxProgram program;
        DialogIds ids;
        std::string dialog;
        ASSERT_NO_FATAL_FAILURE(openDialog(program, arguments, ids, dialog, environment));

        // The entry field has the focus first; leaving it with Tab sends its text.
        ASSERT_TRUE(desktop.type(dialog, "Ada Lovelace"));
        ASSERT_TRUE(desktop.press(dialog, "Tab"));
        ASSERT_TRUE(program.waitToSay("field data=[Ada Lovelace]")) << program.transcript();

        // The list has the focus on its first item; Down selects the second, Enter enters it.
        ASSERT_TRUE(desktop.press(dialog, "Down"));
        ASSERT_TRUE(program.waitToSay("list data=[ 2] item=[Green]")) << program.transcript();
        std::filesystem::create_directories(QV_ARTIFACT_DIR);
        const std::string shot = std::string(QV_ARTIFACT_DIR) + "/" + screenshotName;
        EXPECT_TRUE(desktop.screenshot(shot));
        EXPECT_GT(std::filesystem::file_size(shot), 0u);
        ASSERT_TRUE(desktop.press(dialog, "Return"));

        // "Take Green?" is answered No: Tab moves from the default Yes to No.
        std::string box = desktop.waitForWindow(QUESTION_TITLE, STEP_WAIT_MS);
        ASSERT_FALSE(box.empty()) << program.transcript();
        ASSERT_TRUE(desktop.press(box, "Tab"));
        ASSERT_TRUE(desktop.press(box, "Return"));
        ASSERT_TRUE(program.waitToSay("answer NO")) << program.transcript();
        ASSERT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow(QUESTION_TITLE, 100).empty(); }, STEP_WAIT_MS));

        // Back in the dialog the list keeps the focus: Down selects the third item; Tab to
        // the check box, Space checks it; Tab to Press, Space presses it.
        ASSERT_TRUE(desktop.press(dialog, "Down"));
        ASSERT_TRUE(program.waitToSay("list data=[ 3] item=[Blue]")) << program.transcript();
        ASSERT_TRUE(desktop.press(dialog, "Tab"));
        ASSERT_TRUE(desktop.press(dialog, "space"));
        ASSERT_TRUE(program.waitToSay("check status=[CHECKED]")) << program.transcript();
        ASSERT_TRUE(desktop.press(dialog, "Tab"));
        ASSERT_TRUE(desktop.press(dialog, "space"));
        ASSERT_TRUE(program.waitToSay("pressed PUSHBUTTON")) << program.transcript();

        // Tab to Quit, Enter presses it; "Quit now?" is answered Yes with Enter.
        ASSERT_TRUE(desktop.press(dialog, "Tab"));
        ASSERT_TRUE(desktop.press(dialog, "Return"));
        box = desktop.waitForWindow(QUESTION_TITLE, STEP_WAIT_MS);
        ASSERT_FALSE(box.empty()) << program.transcript();
        ASSERT_TRUE(desktop.press(box, "Return"));
        ASSERT_TRUE(program.waitToSay("ended")) << program.transcript();
        EXPECT_EQ(program.process.wait(STEP_WAIT_MS), 0) << program.transcript();

        const std::vector<std::string> expected{
            "CALL DLGPROC " + ids.dialog + " 'DIALOGOPENING'",
            "CALL DLGPROC " + ids.field + " FIELDCHANGED",
            "CALL DLGPROC " + ids.list + " 'ITEMSELECTED 2'",
            "CALL DLGPROC " + ids.list + " 'ITEMSELECTED_ENTER 2'",
            "CALL DLGPROC " + ids.list + " 'ITEMSELECTED 3'",
            "CALL DLGPROC " + ids.check + " 'CHECKED'",
            "CALL DLGPROC " + ids.press + " 'PUSHBUTTON'",
            "CALL DLGPROC " + ids.quit + " 'PUSHBUTTON'",
            "LEAVE",
        };
        EXPECT_EQ(program.linesAfter("statement "), expected) << program.transcript();
        EXPECT_EQ(program.linesAfter("answer "), std::vector<std::string>{"NO"});
        EXPECT_EQ(program.linesAfter("quit answer "), std::vector<std::string>{"YES"});
        EXPECT_EQ(program.linesAfter("closed ").size(), 1u) << "WinClose returned the handle";

        expectSessionOver();
    }
};

TEST_F(RexxDesktop, DialogSessionOverTheNamedPipe) {
    ASSERT_TRUE(startPipeAgent()) << "the agent's service does not listen\n" << agent.errors();
    runDialogSession({"NPIPES", "LOCAL"}, "rexx_dialog_named_pipe.png");
}

TEST_F(RexxDesktop, DialogSessionOverTcpIp) {
    ASSERT_TRUE(startTcpAgent()) << "the agent's service does not listen\n" << agent.errors();
    runDialogSession(connectArguments(), "rexx_dialog_tcpip.png");
}

TEST_F(RexxDesktop, DialogSessionOverAppcOnOneNode) {
    ASSERT_TRUE(startAppcAgent()) << "the agent's node does not answer\n" << agent.errors();
    runDialogSession(connectArguments(), "rexx_dialog_appc.png");
}

// The program runs on another machine: a node of its own (LU NETA.CLI, its own runtime
// folder) reaches the agent's node over TCP, and every conversation crosses the link.
TEST_F(RexxDesktop, DialogSessionOverAppcAcrossTwoNodes) {
    qvtest::TestNode clientNode;
    const uint16_t agentPort = qvtest::freeTcpPort();
    ASSERT_TRUE(clientNode.start(qvtest::nodeConfig("NETA.CLI", "partner " + std::string(qvtest::APPC_AGENT_LU) +
                                                                    " 127.0.0.1 " + std::to_string(agentPort) + "\n")));
    appcPort = agentPort;
    ASSERT_TRUE(startAppcAgent("partner NETA.CLI 127.0.0.1 " + std::to_string(clientNode.port()) + "\n"))
        << "the agent's node does not answer\n" << agent.errors();
    runDialogSession(connectArguments(), "rexx_dialog_appc_two_nodes.png",
                     {{"QUORVANE_RUNTIME_DIR", clientNode.runtimeDir()}, {"XDG_CONFIG_HOME", clientNode.configDir()}});
}

// The workstation user ends it all: Escape closes the dialog (its STATUS becomes
// CLOSED), then Close in qvconn's Connection menu ends the connection, and the
// program's WinEvent returns LEAVE.
TEST_F(RexxDesktop, TheUserClosesTheDialogAndThenTheConnection) {
    ASSERT_TRUE(startPipeAgent()) << "the agent's service does not listen\n" << agent.errors();
    RexxProgram program;
    DialogIds ids;
    std::string dialog;
    ASSERT_NO_FATAL_FAILURE(openDialog(program, {"NPIPES", "LOCAL"}, ids, dialog));

    ASSERT_TRUE(desktop.press(dialog, "Escape"));
    ASSERT_TRUE(program.waitToSay("dialog status=[CLOSED]")) << program.transcript();
    EXPECT_TRUE(program.said("field data=[]")) << program.transcript();
    ASSERT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow(DIALOG_TITLE, 100).empty(); }, STEP_WAIT_MS));
    const std::string connection = desktop.waitForWindow(CONNECTION_TITLE, STEP_WAIT_MS);
    ASSERT_FALSE(connection.empty());
    ASSERT_TRUE(desktop.press(connection, "alt+c"));
    ASSERT_TRUE(desktop.press(connection, "c"));
    ASSERT_TRUE(program.waitToSay("ended")) << program.transcript();
    EXPECT_EQ(program.process.wait(STEP_WAIT_MS), 0) << program.transcript();

    // The entry field had the focus: it reports its (empty) text as the closing takes
    // the focus away, before the dialog's end.
    const std::vector<std::string> expected{
        "CALL DLGPROC " + ids.dialog + " 'DIALOGOPENING'",
        "CALL DLGPROC " + ids.field + " FIELDCHANGED",
        "CALL DLGPROC " + ids.dialog + " 'DIALOGCLOSE'",
        "LEAVE",
    };
    EXPECT_EQ(program.linesAfter("statement "), expected) << program.transcript();
    expectSessionOver();
}

// A program that connects while the user types elsewhere takes no keystroke: qvconn's
// window and the program's dialog appear without the keyboard, which stays with the
// window the user works in, until the user clicks into the dialog.
TEST_F(RexxDesktop, ANewConnectionLeavesTheKeyboardWithTheWindowTheUserTypesIn) {
    ASSERT_TRUE(startTcpAgent()) << "the agent's service does not listen\n" << agent.errors();
    const std::string notes = qvtest::makeScratchDir("focus-desktop") + "/notes.txt";
    qvtest::writeFileBytes(notes, "typed here\n");
    qvtest::ChildProcess editor;
    ASSERT_TRUE(editor.start({qvtest::binDir() + "/qvedit", "/L:VLF", notes}, desktop.environment()));
    const std::string typingIn = desktop.waitForWindow("notes\\.txt", START_WAIT_MS);
    ASSERT_FALSE(typingIn.empty()) << editor.errors();
    ASSERT_EQ(desktop.xdotool({"windowfocus", "--sync", typingIn}), 0);
    const auto focused = [&] {
        std::string window;
        desktop.xdotool({"getwindowfocus"}, &window);
        return window.substr(0, window.find('\n'));
    };
    ASSERT_EQ(focused(), typingIn);

    RexxProgram program;
    DialogIds ids;
    std::string dialog;
    ASSERT_NO_FATAL_FAILURE(openDialog(program, connectArguments(), ids, dialog));
    EXPECT_EQ(focused(), typingIn) << "the keyboard stays where the user was typing";
    // Keys typed now reach the editor, not the program's entry field.
    ASSERT_EQ(desktop.xdotool({"type", "--delay", "20", "abc"}), 0);
    ASSERT_TRUE(desktop.press(typingIn, "F2"));
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(notes) == "abced here\n"; }, STEP_WAIT_MS))
        << qvtest::readFileBytes(notes);

    // Clicked into (focused), the dialog takes the keys.
    ASSERT_TRUE(desktop.type(dialog, "Ada"));
    ASSERT_TRUE(desktop.press(dialog, "Tab"));
    ASSERT_TRUE(program.waitToSay("field data=[Ada]")) << program.transcript();
    EXPECT_FALSE(program.said("field data=[abc")) << program.transcript();
    program.process.stop(SIGTERM);
    ASSERT_TRUE(desktop.press(typingIn, "F4"));
    EXPECT_EQ(editor.wait(STEP_WAIT_MS), 0) << editor.errors();
}

}  // namespace
