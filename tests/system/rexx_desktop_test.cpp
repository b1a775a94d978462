// A REXX dialog application end to end on a private X display: the real qvagent starts
// the real qvconn for a regina program, and xdotool, acting as the user, types into the
// entry field, selects list items, answers two message boxes, checks a check box and
// presses the buttons; the program's output must show each statement WinEvent returned
// and the RES. values it saw. Once over the named pipe, once over TCP/IP; and once the
// user ends it all, closing the dialog and then the connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "agent/agent_config.h"
#include "agent/pipe_listener.h"
#include "child_process.h"
#include "desktop_session.h"
#include "platform/runtime_paths.h"
#include "regina_environment.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

constexpr int START_WAIT_MS = 20000;  // the agent's service, qvconn's window
constexpr int STEP_WAIT_MS = 10000;   // one user action and its answer
constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr char DIALOG_TITLE[] = "^Quorvane system test$";
constexpr char CONNECTION_TITLE[] = "^QVCONN: System test run$";
constexpr char QUESTION_TITLE[] = "^Question\\?$";  // a message box whose text holds "?"

// A TCP port nobody listens on now: bound to port 0, read back, closed.
uint32_t freeTcpPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(LOOPBACK);
    socklen_t size = sizeof address;
    uint32_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// Whether the kernel lists a listening socket: a Unix socket bound to `path`
// (/proc/net/unix, flag __SO_ACCEPTCON), or a TCP socket on `port` (/proc/net/tcp,
// state 0A). Asking the kernel leaves the agent without a stray connection.
bool unixSocketListens(const std::string& path) {
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refCount, protocol, flags, type, state, inode, name;
        if (fields >> num >> refCount >> protocol >> flags >> type >> state >> inode >> name && name == path &&
            (std::stoul(flags, nullptr, 16) & 0x10000) != 0) {
            return true;
        }
    }
    return false;
}

bool tcpPortListens(uint32_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        const size_t colon = local.find(':');
        if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port && state == "0A") return true;
    }
    return false;
}

// One run of the REXX program against the agent: its output, read as it grows.
class RexxProgram {
public:
    bool start(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{qvtest::reginaProgram(), QV_SYSTEM_SCRIPTS "/dialog_round.rexx"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return process.start(command, qvtest::reginaEnvironment());
    }
    bool said(const std::string& line) const {
        const std::vector<std::string> lines = qvtest::linesOf(process.output());
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Waits for the line; false when it did not come in time.
    bool waitToSay(const std::string& line, int timeoutMs = STEP_WAIT_MS) {
        return qvtest::eventually([&] { return said(line); }, timeoutMs);
    }
    // The lines starting with `prefix`, without it.
    std::vector<std::string> linesAfter(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : qvtest::linesOf(process.output())) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
        }
        return found;
    }
    std::string transcript() const { return "output:\n" + process.output() + "errors:\n" + process.errors(); }

    qvtest::ChildProcess process;
};

// The resource numbers the program printed: dialog, field, list, check box, Press, Quit.
struct DialogIds {
    std::string dialog, field, list, check, press, quit;
};

class RexxDesktop : public testing::Test {
protected:
    void SetUp() override {
        if (!desktop.start()) GTEST_SKIP() << "Xvfb cannot start here (is it installed?)";
        if (desktop.xdotool({"version"}) != 0) GTEST_SKIP() << "xdotool does not run (is it installed?)";
    }

    // Writes the agent's settings with the one service AutoStart, starts qvagent on the
    // display and waits until the service listens.
    void startAgent(const qv::AgentConfig& config, const std::function<bool()>& listening) {
        ASSERT_TRUE(qv::saveConfig(qv::configFilePath(), config).ok());
        // Its folder is a scratch one: whatever qvconn writes there stays out of the build tree.
        ASSERT_TRUE(agent.start({qvtest::binDir() + "/qvagent"}, desktop.environment(), qvtest::makeScratchDir("agent")));
        ASSERT_TRUE(qvtest::eventually(listening, START_WAIT_MS)) << "the agent's service does not listen\n" << agent.errors();
    }

    // The agent with its named-pipe service.
    void startPipeAgent() {
        qv::AgentConfig config = qv::defaultAgentConfig();
        config.npipeAutoStart = 1;
        const std::string server = qv::mapObjectName(qv::PIPE_SERVER_NAME, false).path;
        startAgent(config, [&] { return unixSocketListens(server); });
    }

    // Starts the program with `arguments` and waits for its dialog, filled; gives the
    // resource numbers it printed and the dialog's window.
    void openDialog(RexxProgram& program, const std::vector<std::string>& arguments, DialogIds& ids, std::string& dialog) {
        ASSERT_TRUE(program.start(arguments));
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
        EXPECT_EQ(agent.stop(SIGTERM), 0) << agent.errors();
    }

    // The whole user session with the program started with `arguments`.
    void runDialogSession(const std::vector<std::string>& arguments, const std::string& screenshotName) {
        RexxProgram program;
        DialogIds ids;
        std::string dialog;
        ASSERT_NO_FATAL_FAILURE(openDialog(program, arguments, ids, dialog));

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

    qvtest::DesktopSession desktop;
    qvtest::ChildProcess agent;
};

TEST_F(RexxDesktop, DialogSessionOverTheNamedPipe) {
    ASSERT_NO_FATAL_FAILURE(startPipeAgent());
    runDialogSession({"NPIPES", "LOCAL"}, "rexx_dialog_named_pipe.png");
}

TEST_F(RexxDesktop, DialogSessionOverTcpIp) {
    const uint32_t port = freeTcpPort();
    ASSERT_NE(port, 0u);
    qv::AgentConfig config = qv::defaultAgentConfig();
    config.tcpipAutoStart = 1;
    config.tcpipAddress = LOOPBACK;
    config.tcpipPort = port;
    ASSERT_NO_FATAL_FAILURE(startAgent(config, [&] { return tcpPortListens(port); }));
    runDialogSession({"TCP/IP", "127.0.0.1", std::to_string(port)}, "rexx_dialog_tcpip.png");
}

// The workstation user ends it all: Escape closes the dialog (its STATUS becomes
// CLOSED), then Close in qvconn's Connection menu ends the connection, and the
// program's WinEvent returns LEAVE.
TEST_F(RexxDesktop, TheUserClosesTheDialogAndThenTheConnection) {
    ASSERT_NO_FATAL_FAILURE(startPipeAgent());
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

}  // namespace
