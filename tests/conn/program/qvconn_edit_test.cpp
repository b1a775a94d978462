// A real qvconn relaying an edit: the client's request is echoed, the file's records
// reach the editor (a stand-in, tests/conn/editor_stand_in.cpp) on a pipe named after
// qvconn's process, a save comes back to the client, its outcome reaches the editor,
// and the editor's end is reported; then qvconn closes without asking.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "conn/editor_command_line.h"
#include "platform/named_pipe.h"
#include "qvconn_harness.h"
#include "shared/message_codes.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace qvtest {
namespace {

std::string lengthPrefixed(const std::string& record) {
    const uint32_t n = uint32_t(record.size());
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + record;
}

TEST(QvconnEdit, NamedPipeClientEditsAFileThroughTheEditorAndSavesIt) {
    const std::string dir = makeScratchDir("edit");
    setenv("QV_STAND_IN_DIR", dir.c_str(), 1);
    setenv("QUORVANE_EDITOR_PROGRAM", QV_EDITOR_STAND_IN, 1);
    AgentStandIn agent;
    std::string reason;
    ASSERT_TRUE(agent.start(&reason)) << reason;
    QvconnProcess qvconn;
    const uint32_t offset = agent.createBlock(qv::KIND_NPIPE, qv::Service::NamedPipe);
    ASSERT_TRUE(qvconn.start(offset));
    ASSERT_TRUE(agent.waitReady(offset));
    const uint32_t cookie = 131072;
    const std::string key = dir + "/F0131.072";
    // The stand-in saves one record (the hex of 00 00 00 03 "bye") and waits for both outcomes.
    writeFileBytes(key + ".script", "save 00000003627965\noutcomes 2\n");

    qv::UniqueFd fd = qv::openPipe(agent.block(offset).nameText());
    ASSERT_TRUE(fd.valid());
    ClientEnd client(std::move(fd), qv::Framing::NamedPipe);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Edit test", 0)));
    ASSERT_TRUE(editWithOneSave(client, cookie));
    EXPECT_EQ(readFileBytes(key + ".load"), lengthPrefixed("hello"));
    EXPECT_EQ(readFileBytes(key + ".argv"),
              "'Edit\n-\nt.txt\n[LOCAL]'\n/L:V4\n" + qv::editorPipeName(qvconn.pid(), cookie) + "\n");
    EXPECT_EQ(linesOf(readFileBytes(key + ".outcomes")), (std::vector<std::string>{"4199 1", "4202 1"}));

    // No editor runs any more: closing needs no confirmation.
    agent.postClose(offset);
    std::vector<qv::Message> seen;
    EXPECT_TRUE(client.receiveUntil(qv::MSG_CLOSE, seen));
    EXPECT_EQ(qvconn.wait(EXIT_WAIT_MS), 0);
}

}  // namespace
}  // namespace qvtest
