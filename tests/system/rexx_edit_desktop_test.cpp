// Editing a REXX program's file end to end on a private X display: the example program
// examples/edit_file.rexx runs under regina against the real qvagent, which starts the
// real qvconn, which starts the real qvedit on the file's records. xdotool, as the
// workstation user, types into the editor and saves with F2 (the program's file holds
// exactly the new bytes, the program reports the save and the editor shows it as
// done), then saves and closes with F3 (the program sees the session end). A browse
// refuses F2 and leaves the file alone. Over the named pipe and over TCP/IP.
#include <gtest/gtest.h>

#include <filesystem>

#include "agent_on_desktop.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

using qvtest::RexxProgram;
using qvtest::START_WAIT_MS;
using qvtest::STEP_WAIT_MS;

constexpr char EXAMPLE[] = QV_EXAMPLES "/edit_file.rexx";
constexpr char EDITOR_TITLE[] = "^QVEDIT - (Edit|Browse) - ";
constexpr char SAVE_WINDOW_TITLE[] = "^File Information";

enum class Transport { NamedPipe, TcpIp };

class RexxEditDesktop : public testing::TestWithParam<Transport>, protected qvtest::AgentOnDesktop {
protected:
    void SetUp() override {
        std::string whyNot;
        if (!startDesktop(whyNot)) GTEST_SKIP() << whyNot;
        const bool started = GetParam() == Transport::TcpIp ? startTcpAgent() : startPipeAgent();
        ASSERT_TRUE(started) << "the agent's service does not listen\n" << agent.errors();
        path = qvtest::makeScratchDir("edit") + "/orders.txt";
    }

    // Starts the example on `path` (with `option` before the connection's arguments)
    // and waits for the editor's window once the load window has gone.
    void startEditing(RexxProgram& program, const std::string& option, std::string& editor) {
        std::vector<std::string> arguments{path};
        if (!option.empty()) arguments.push_back(option);
        for (const std::string& argument : connectArguments()) arguments.push_back(argument);
        ASSERT_TRUE(program.start(EXAMPLE, arguments));
        const std::string where = std::filesystem::canonical(path).string();
        ASSERT_TRUE(qvtest::eventually(
            [&] {
                for (const std::string& line : program.linesAfter("Editing "))
                    if (line.rfind(where + " (file system ", 0) == 0) return true;
                return false;
            },
            START_WAIT_MS))
            << program.transcript() << agent.errors();
        editor = desktop.waitForWindow(EDITOR_TITLE, START_WAIT_MS);
        ASSERT_FALSE(editor.empty()) << program.transcript() << agent.errors();
        // The load window closes itself a second after the records are in.
        ASSERT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow(SAVE_WINDOW_TITLE, 100).empty(); }, STEP_WAIT_MS));
    }

    std::string path;
};

TEST_P(RexxEditDesktop, SavesLandInTheProgramsFileAndTheProgramSeesTheEnd) {
    qvtest::writeFileBytes(path, "alpha\r\nbeta\r\ngamma\r\n");
    RexxProgram program;
    std::string editor;
    ASSERT_NO_FATAL_FAILURE(startEditing(program, "", editor));

    // Overtype the first character; F2 saves. The save window shows "Saving..." until
    // the program's side has stored the records, then "Saved!", and closes itself a
    // second later: only a stored save closes it.
    ASSERT_TRUE(desktop.type(editor, "X"));
    ASSERT_TRUE(desktop.press(editor, "F2"));
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::readFileBytes(path) == "Xlpha\r\nbeta\r\ngamma\r\n"; }, STEP_WAIT_MS))
        << qvtest::readFileBytes(path) << program.transcript();
    ASSERT_TRUE(program.waitToSay("Save 1 stored: 20 bytes.")) << program.transcript();
    EXPECT_FALSE(desktop.waitForWindow(SAVE_WINDOW_TITLE, STEP_WAIT_MS).empty()) << "the save window is up";
    std::filesystem::create_directories(QV_ARTIFACT_DIR);
    const std::string shot = std::string(QV_ARTIFACT_DIR) + "/qvedit_editing_through_the_relay_" +
                             (GetParam() == Transport::TcpIp ? "tcpip" : "named_pipe") + ".png";
    EXPECT_TRUE(desktop.screenshot(shot));
    EXPECT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow(SAVE_WINDOW_TITLE, 100).empty(); }, STEP_WAIT_MS))
        << "the save window closes itself after the save was stored";

    // The second line is overtyped and shortened by one; F3 saves and ends the editor.
    ASSERT_TRUE(desktop.press(editor, "Down"));
    ASSERT_TRUE(desktop.press(editor, "Home"));
    ASSERT_TRUE(desktop.type(editor, "Q"));
    ASSERT_TRUE(desktop.press(editor, "Delete"));
    ASSERT_TRUE(desktop.press(editor, "F3"));
    ASSERT_TRUE(program.waitToSay("The editor was closed after 2 save(s).", STEP_WAIT_MS)) << program.transcript();
    EXPECT_EQ(qvtest::readFileBytes(path), "Xlpha\r\nQta\r\ngamma\r\n");
    EXPECT_EQ(program.process.wait(STEP_WAIT_MS), 0) << program.transcript();
    EXPECT_TRUE(qvtest::eventually([&] { return desktop.waitForWindow(EDITOR_TITLE, 100).empty(); }, STEP_WAIT_MS));
    EXPECT_EQ(stopAgent(), 0) << agent.errors();
}

TEST_P(RexxEditDesktop, ABrowseRefusesToSaveAndLeavesTheFileAlone) {
    const std::string original = "look\nbut do not touch\n";
    qvtest::writeFileBytes(path, original);
    RexxProgram program;
    std::string editor;
    ASSERT_NO_FATAL_FAILURE(startEditing(program, "NOSAVE", editor));
    EXPECT_FALSE(desktop.waitForWindow("^QVEDIT - Browse - ", 100).empty());

    ASSERT_TRUE(desktop.type(editor, "Z"));
    ASSERT_TRUE(desktop.press(editor, "F2"));
    EXPECT_TRUE(desktop.waitForWindow(SAVE_WINDOW_TITLE, 1000).empty()) << "a browse has no save";
    // The change could still be kept with Save as: F4 asks first, and No discards it.
    ASSERT_TRUE(desktop.press(editor, "F4"));
    const std::string question = desktop.waitForWindow("^Exiting\\.\\.\\.$", STEP_WAIT_MS);
    ASSERT_FALSE(question.empty());
    ASSERT_TRUE(desktop.press(question, "Tab"));
    ASSERT_TRUE(desktop.press(question, "Return"));
    ASSERT_TRUE(program.waitToSay("The editor was closed after 0 save(s).", STEP_WAIT_MS)) << program.transcript();
    EXPECT_EQ(program.process.wait(STEP_WAIT_MS), 0) << program.transcript();
    EXPECT_EQ(qvtest::readFileBytes(path), original);
    EXPECT_EQ(stopAgent(), 0) << agent.errors();
}

INSTANTIATE_TEST_SUITE_P(Transports, RexxEditDesktop, testing::Values(Transport::NamedPipe, Transport::TcpIp),
                         [](const testing::TestParamInfo<Transport>& info) {
                             return std::string(info.param == Transport::TcpIp ? "TcpIp" : "NamedPipe");
                         });

}  // namespace
