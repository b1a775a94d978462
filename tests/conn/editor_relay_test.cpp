// The editor relay byte by byte: a scripted client drives the executor in-process, a
// stand-in editor (editor_stand_in.cpp) plays the editor's side of the pipe, and every
// message the relay sends is captured as wire bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "conn/dialog_options.h"
#include "conn/editor_command_line.h"
#include "conn/editor_relay.h"
#include "conn/executor.h"
#include "platform/tone.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"
#include "wire_capture.h"

namespace {

using qvtest::Bytes;

// Upper bound for every wait on the editor's files and on the relay's messages.
constexpr int SESSION_WAIT_MS = 15000;
// Record length 0 means variable-length records, which editorOptions turns into "/L:V4".
constexpr uint16_t VARIABLE = 0;

// The executor needs a WindowPoster; this one discards every window message.
class NoWindow : public qv::WindowPoster {
public:
    void postToWindow(qv::WindowMessage) override {}
};

// A variable record as it travels on the editor's pipe: a four-byte big-endian length, then the
// bytes. For example, "ab" becomes "\0\0\0\x02ab" and "" becomes four zero bytes.
std::string lengthPrefixed(const std::string& record) {
    const uint32_t n = uint32_t(record.size());
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + record;
}

class EditorRelayTest : public testing::Test {
protected:
    // The environment points the editor program at the scratch directory and makes the relay
    // launch QV_EDITOR_STAND_IN. Clearing the tone log means toned() sees only this test's tones.
    void SetUp() override {
        dir_ = qvtest::makeScratchDir("relay");
        setenv("QV_STAND_IN_DIR", dir_.c_str(), 1);
        setenv("QUORVANE_EDITOR_PROGRAM", QV_EDITOR_STAND_IN, 1);
        qv::clearToneLog();
        makeRelay(qv::KIND_NPIPE, "\\PIPE\\QUORVANE\\P0000001");
    }
    // Every test must leave the executor with no edit session counted once the relay has stopped.
    void TearDown() override {
        relay_->stop();
        EXPECT_EQ(executor_.activeEditSessions().load(), 0);
    }

    // postBusy records each busy-pointer change in order, under busyLock_ so that busy() can read
    // the list from the test thread. Making a relay again replaces relay_ and points the executor
    // at the new one.
    void makeRelay(uint16_t kind, const std::string& blockName, int writeWaitMs = qv::EDITOR_WRITE_WAIT_MS) {
        qv::EditorRelaySettings settings;
        settings.writeWaitMs = writeWaitMs;
        settings.processId = getpid();
        settings.program = qv::editorProgram();
        settings.origin = [kind, blockName] { return qv::connectionOrigin(kind, blockName); };
        settings.postBusy = [this](bool busy) {
            std::lock_guard<std::mutex> hold(busyLock_);
            busy_.push_back(busy);
        };
        relay_ = std::make_unique<qv::EditorRelay>(sink_, executor_.activeEditSessions(), std::move(settings));
        executor_.setEditingRelay(relay_.get());
    }

    // Files are named after the last part of the pipe name, so cookie 131072 gives
    // "<dir>/F0131.072<suffix>", the same name the editor derives from the pipe it was given.
    std::string file(uint32_t cookie, const std::string& suffix) {
        const std::string pipe = qv::editorPipeName(getpid(), cookie);
        return dir_ + "/" + pipe.substr(pipe.rfind('\\') + 1) + suffix;
    }
    // One command per line, read by the editor program for that cookie.
    void script(uint32_t cookie, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        qvtest::writeFileBytes(file(cookie, ".script"), text);
    }
    // What the stand-in wrote, once it is there.
    std::string awaitFile(uint32_t cookie, const std::string& suffix) {
        // If the file never appears, the failure is reported and the read returns whatever is
        // there, usually nothing.
        EXPECT_TRUE(qvtest::eventually([&] { return access(file(cookie, suffix).c_str(), F_OK) == 0; },
                                       SESSION_WAIT_MS))
            << suffix;
        return qvtest::readFileBytes(file(cookie, suffix));
    }
    // Polls until at least `count` outcome lines exist, and returns what it read even on timeout,
    // so a shortfall shows in the comparison.
    std::vector<std::string> outcomes(uint32_t cookie, size_t count) {
        std::vector<std::string> lines;
        qvtest::eventually(
            [&] {
                lines = qvtest::linesOf(qvtest::readFileBytes(file(cookie, ".outcomes")));
                return lines.size() >= count;
            },
            SESSION_WAIT_MS);
        return lines;
    }

    // The client's side: each message travels as wire bytes and arrives as the
    // receiving thread delivers it.
    void deliver(const qv::Message& message) { executor_.executeMessage(qvtest::receivedMessage(qvtest::wireBytes(message))); }
    // The title travels as bare text, with the record length in param16 and the cookie in param32.
    // Flags such as MSGF_EBCDIC go into the header.
    void start(uint32_t cookie, const std::string& title, uint16_t recordLength, uint16_t flags = 0,
               uint32_t code = qv::MSG_EDIT_START) {
        qv::Message message = qv::makeBareTextMessage(code, title, recordLength, cookie);
        message.header.flags = flags;
        deliver(message);
    }
    // One MSG_EDIT_DATA per record, with the session's record length.
    void record(uint32_t cookie, uint16_t recordLength, const std::string& bytes) {
        deliver(qv::makeBytesMessage(qv::MSG_EDIT_DATA, Bytes(bytes.begin(), bytes.end()), recordLength, cookie));
    }
    // MSG_EDIT_END tells the relay that the client's records are complete.
    void end(uint32_t cookie, uint16_t recordLength, uint16_t flags = 0) {
        qv::Message message = qv::makeEmptyMessage(qv::MSG_EDIT_END, recordLength, cookie);
        message.header.flags = flags;
        deliver(message);
    }
    // The client's reply to a save, for example MSG_SAVE_OK or MSG_SAVE_FAILED.
    void answer(uint32_t code, uint32_t cookie) { deliver(qv::makeEmptyMessage(code, 0, cookie)); }

    // Everything the relay sent for `cookie`, decoded.
    std::vector<qv::Message> sentFor(uint32_t cookie) {
        // Decodes everything captured so far on each call, so it can be polled; it keeps only the
        // messages whose param32 is the cookie.
        std::vector<qv::Message> messages;
        for (const Bytes& bytes : sink_.sent()) {
            qv::Message message = qvtest::receivedMessage(bytes);
            if (message.header.param32 == cookie) messages.push_back(std::move(message));
        }
        return messages;
    }
    bool sawFor(uint32_t cookie, uint32_t code) {
        for (const qv::Message& message : sentFor(cookie))
            if (message.header.code == code) return true;
        return false;
    }
    // Waits for MSG_EDIT_CLOSED, then returns every message for the cookie, including those sent
    // before it.
    std::vector<qv::Message> awaitClosed(uint32_t cookie) {
        EXPECT_TRUE(qvtest::eventually([&] { return sawFor(cookie, qv::MSG_EDIT_CLOSED); }, SESSION_WAIT_MS));
        return sentFor(cookie);
    }
    std::vector<uint32_t> codes(const std::vector<qv::Message>& messages) {
        std::vector<uint32_t> all;
        for (const qv::Message& message : messages) all.push_back(message.header.code);
        return all;
    }
    std::vector<bool> busy() {
        std::lock_guard<std::mutex> hold(busyLock_);
        return busy_;
    }
    // Matches frequency and duration exactly.
    bool toned(int hz, int ms) {
        for (const qv::Tone& tone : qv::toneLog())
            if (tone == qv::Tone{hz, ms}) return true;
        return false;
    }
    // Only the first header.length bytes count; an empty text message still has length 1 for its
    // NUL.
    static std::string payloadOf(const qv::Message& message) {
        return std::string(message.payload.begin(), message.payload.begin() + message.header.length);
    }

    std::string dir_;
    NoWindow window_;
    qvtest::CapturingSink sink_;
    qv::DialogOptions options_;
    // Members are built in declaration order, so window_, sink_ and options_ exist before the
    // executor takes them.
    qv::Executor executor_{window_, sink_, options_};
    // Declared after executor_, so the relay is destroyed before the executor.
    std::unique_ptr<qv::EditorRelay> relay_;
    std::mutex busyLock_;
    std::vector<bool> busy_;
};

TEST_F(EditorRelayTest, TextEditLoadsVariableRecordsAndRelaysASaveWithAnEmptyRecord) {
    // The cookie 131072 must appear as "F0131.072" in the pipe name, as checked below.
    const uint32_t cookie = 131072;
    // The editor saves three records, the middle one empty.
    script(cookie, {"save " + qvtest::bytesHex(lengthPrefixed("one") + lengthPrefixed("") + lengthPrefixed("three"))});
    start(cookie, "Edit - data.txt", VARIABLE);
    EXPECT_EQ(executor_.activeEditSessions().load(), 1);
    record(cookie, VARIABLE, "abc");
    record(cookie, VARIABLE, "");
    record(cookie, VARIABLE, "de");
    end(cookie, VARIABLE);

    // The editor program writes each argument it received on its own line.
    EXPECT_EQ(awaitFile(cookie, ".argv"), "'Edit\n-\ndata.txt\n[LOCAL]'\n/L:V4\n" +
                                              qv::editorPipeName(getpid(), cookie) + "\n");
    EXPECT_NE(qvtest::readFileBytes(file(cookie, ".argv")).find("\\WINEDIT\\F0131.072\n"), std::string::npos);
    EXPECT_EQ(awaitFile(cookie, ".load"), lengthPrefixed("abc") + lengthPrefixed("") + lengthPrefixed("de"));

    const std::vector<qv::Message> sent = awaitClosed(cookie);
    ASSERT_EQ(codes(sent), (std::vector<uint32_t>{qv::MSG_SAVE_BEGIN, qv::MSG_SAVE_DATA, qv::MSG_SAVE_DATA,
                                                  qv::MSG_SAVE_DATA, qv::MSG_SAVE_END, qv::MSG_EDIT_CLOSED}));
    // The save is framed by empty text messages whose payload is only a NUL.
    EXPECT_EQ(sent[0].header, qv::makeTextMessage(qv::MSG_SAVE_BEGIN, "", 0, cookie).header);
    EXPECT_EQ(payloadOf(sent[0]), std::string(1, '\0'));
    EXPECT_EQ(payloadOf(sent[1]), "one");
    // The empty record travels with length 0 and no payload at all.
    EXPECT_EQ(sent[2].header.length, 0u);
    EXPECT_TRUE(sent[2].payload.empty());
    EXPECT_EQ(payloadOf(sent[3]), "three");
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(sent[i].header.param16, VARIABLE);
        EXPECT_EQ(sent[i].header.flags, 0);
    }
    EXPECT_EQ(sent[4].header, qv::makeTextMessage(qv::MSG_SAVE_END, "", 0, cookie).header);
    EXPECT_EQ(payloadOf(sent[4]), std::string(1, '\0'));
    // An edit session closes with param16 1; a browse session closes with 0, as the EmptyFile
    // cases show.
    EXPECT_EQ(qvtest::wireBytes(sent[5]), qvtest::wireBytes(qv::makeEmptyMessage(qv::MSG_EDIT_CLOSED, 1, cookie)));
    // Busy was turned on once and off once.
    EXPECT_EQ(busy(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(qvtest::eventually([&] { return executor_.activeEditSessions().load() == 0; }));
}

struct EmptyFileCase {
    const char* name;
    uint32_t code;
    uint16_t recordLength;
    uint16_t flags;
    std::string loaded;
    // 1 for edit sessions, 0 for browse sessions.
    uint16_t closedParam;
};

class EmptyFile : public EditorRelayTest, public testing::WithParamInterface<EmptyFileCase> {};

// An empty file reaches the editor as one empty record; closing without a save sends
// nothing but MSG_EDIT_CLOSED.
TEST_P(EmptyFile, GivesOneEmptyRecordAndClosingWithoutSaveSendsOnlyClosed) {
    const EmptyFileCase& c = GetParam();
    const uint32_t cookie = 123456789;
    start(cookie, c.code == qv::MSG_EDIT_START ? "Edit - empty" : "Browse - empty", c.recordLength, c.flags, c.code);
    end(cookie, c.recordLength, c.flags);
    EXPECT_EQ(awaitFile(cookie, ".load"), c.loaded);
    const std::vector<qv::Message> sent = awaitClosed(cookie);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(qvtest::wireBytes(sent[0]),
              qvtest::wireBytes(qv::makeEmptyMessage(qv::MSG_EDIT_CLOSED, c.closedParam, cookie)));
    EXPECT_NE(awaitFile(cookie, ".argv").find("\\WINEDIT\\F123456.789\n"), std::string::npos);
    EXPECT_EQ(busy(), (std::vector<bool>{true, false}));
}

// An empty fixed file loads as one record of blanks in the session's encoding: spaces for ASCII,
// 0x40 for EBCDIC. An empty variable file loads as one zero-length record, just its four zero
// length bytes, for length 0 and 0xFFFF alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmptyFile,
    testing::Values(EmptyFileCase{"FixedAscii", qv::MSG_EDIT_START, 80, 0, std::string(80, ' '), 1},
                    EmptyFileCase{"FixedEbcdic", qv::MSG_BROWSE_START, 80, qv::MSGF_EBCDIC, std::string(80, '\x40'), 0},
                    EmptyFileCase{"Variable", qv::MSG_EDIT_START, 0, 0, std::string(4, '\0'), 1},
                    EmptyFileCase{"VariableFFFF", qv::MSG_BROWSE_START, 0xFFFF, 0, std::string(4, '\0'), 0}),
    [](const testing::TestParamInfo<EmptyFileCase>& info) { return std::string(info.param.name); });

struct FixedSaveCase {
    const char* name;
    uint16_t flags;
    std::string saved;  // what the editor writes, in one save
};

class FixedSave : public EditorRelayTest, public testing::WithParamInterface<FixedSaveCase> {};

// Fixed records come back exactly as the editor wrote them: full records, and a last
// shorter one as it is, never padded.
TEST_P(FixedSave, RecordsComeBackExactlyAsWritten) {
    const FixedSaveCase& c = GetParam();
    const uint32_t cookie = 5000;
    script(cookie, {"save " + qvtest::bytesHex(c.saved)});
    start(cookie, "Edit - bin", 80, c.flags);
    record(cookie, 80, std::string(80, 'x'));
    end(cookie, 80, c.flags);
    EXPECT_EQ(awaitFile(cookie, ".load"), std::string(80, 'x'));

    const std::vector<qv::Message> sent = awaitClosed(cookie);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front().header.code, qv::MSG_SAVE_BEGIN);
    EXPECT_EQ(sent[sent.size() - 2].header.code, qv::MSG_SAVE_END);
    std::string joined;
    size_t chunks = 0;
    for (const qv::Message& message : sent) {
        if (message.header.code != qv::MSG_SAVE_DATA) continue;
        ++chunks;
        EXPECT_EQ(message.header.param16, 80);
        EXPECT_EQ(message.header.flags, c.flags);
        EXPECT_LE(message.header.length, 80u);
        joined += payloadOf(message);
    }
    EXPECT_EQ(joined, c.saved);
    EXPECT_EQ(chunks, (c.saved.size() + 79) / 80);
}

std::string binaryBytes(size_t count) {
    std::string bytes;
    // A fixed byte pattern: 11, 48, 85 and so on. Because 37 is odd, the 213 bytes are all
    // different.
    for (size_t i = 0; i < count; ++i) bytes.push_back(char((i * 37 + 11) & 0xFF));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedSave,
    testing::Values(FixedSaveCase{"ArbitraryBinaryNotAMultipleOf80", 0, binaryBytes(213)},
                    FixedSaveCase{"AbsoluteEbcdicPadded", qv::MSGF_EBCDIC,
                                  "\xC1\xC2\xC3" + std::string(77, '\x40') + "\xF1" + std::string(79, '\x40')}),
    [](const testing::TestParamInfo<FixedSaveCase>& info) { return std::string(info.param.name); });

struct FailedStartCase {
    const char* name;
    // Empty keeps the program set up in SetUp.
    const char* program;  // empty: the stand-in
    std::vector<std::string> script;
    uint16_t recordLength;
};

class FailedStart : public EditorRelayTest, public testing::WithParamInterface<FailedStartCase> {};

// The client hears at once that there is no editor, and the busy pointer goes off.
TEST_P(FailedStart, SendsClosedAtOnceAndEndsBusy) {
    const FailedStartCase& c = GetParam();
    // The program is read when the relay is made, so the relay is rebuilt after the variable
    // changes.
    if (*c.program != '\0') {
        setenv("QUORVANE_EDITOR_PROGRAM", c.program, 1);
        makeRelay(qv::KIND_NPIPE, "");
    }
    const uint32_t cookie = 77;
    script(cookie, c.script);
    const auto began = std::chrono::steady_clock::now();
    start(cookie, "Edit - f", c.recordLength);
    // MSG_EDIT_CLOSED must already be there when start() returns, without waiting for a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    std::vector<qv::Message> sent = sentFor(cookie);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(qvtest::wireBytes(sent[0]), qvtest::wireBytes(qv::makeEmptyMessage(qv::MSG_EDIT_CLOSED, 1, cookie)));
    EXPECT_EQ(busy(), (std::vector<bool>{true, false}));
    // The client's records that follow go nowhere.
    record(cookie, c.recordLength, "late");
    end(cookie, c.recordLength);
    EXPECT_EQ(sentFor(cookie).size(), 1u);
    EXPECT_EQ(busy().size(), 2u);
    EXPECT_EQ(executor_.activeEditSessions().load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStart,
    testing::Values(FailedStartCase{"ProgramMissing", "/nonexistent/qvedit", {}, 0},
                    FailedStartCase{"EditorEndsBeforeOpeningThePipe", "", {"exit-at-start"}, 0},
                    FailedStartCase{"FixedRecordLengthAboveTheEditorsBound", "", {}, 32761}),
    [](const testing::TestParamInfo<FailedStartCase>& info) { return std::string(info.param.name); });

TEST_F(EditorRelayTest, TwoSessionsLoadTheirOwnRecordsAndSaveUnderTheirOwnCookies) {
    const uint32_t first = 1001, second = 2002;
    script(first, {"save " + qvtest::bytesHex(lengthPrefixed("first saved"))});
    // The second session has fixed 10-byte records, so its save is one 10-byte record.
    script(second, {"save " + qvtest::bytesHex(std::string("SECOND") + std::string(4, ' '))});
    start(first, "Edit - one", VARIABLE);
    start(second, "Edit - two", 10);
    record(first, VARIABLE, "1a");
    record(second, 10, "2a........");
    record(first, VARIABLE, "1b");
    end(second, 10);
    // Arrives after the second session's end, so it never reaches that editor's load.
    record(second, 10, "ignored!!!");
    end(first, VARIABLE);
    EXPECT_EQ(awaitFile(first, ".load"), lengthPrefixed("1a") + lengthPrefixed("1b"));
    EXPECT_EQ(awaitFile(second, ".load"), "2a........");

    const std::vector<qv::Message> one = awaitClosed(first);
    const std::vector<qv::Message> two = awaitClosed(second);
    const std::vector<uint32_t> saveAndClose = {qv::MSG_SAVE_BEGIN, qv::MSG_SAVE_DATA, qv::MSG_SAVE_END,
                                                qv::MSG_EDIT_CLOSED};
    ASSERT_EQ(codes(one), saveAndClose);
    ASSERT_EQ(codes(two), saveAndClose);
    EXPECT_EQ(payloadOf(one[1]), "first saved");
    EXPECT_EQ(payloadOf(two[1]), "SECOND    ");
    // Each session turns busy on once and off once.
    EXPECT_EQ(busy(), (std::vector<bool>{true, true, false, false}));
}

// Outcomes go to the editor for the oldest save still waiting for one: SAVE_DONE and a
// second later SAVE_CLOSE, or SAVE_FAILED. An answer nobody waits for beeps.
TEST_F(EditorRelayTest, SaveOutcomesReachTheEditorForTheirSave) {
    const uint32_t cookie = 31;
    // The editor saves twice and then waits for three outcome lines.
    script(cookie, {"save " + qvtest::bytesHex(lengthPrefixed("v1")), "save " + qvtest::bytesHex(lengthPrefixed("v2")), "outcomes 3"});
    start(cookie, "Edit - o", VARIABLE);
    end(cookie, VARIABLE);
    // Both saves must be waiting before the answers are sent, so the answers are matched oldest
    // save first: OK to save 1 and FAILED to save 2.
    ASSERT_TRUE(qvtest::eventually(
        [&] {
            size_t ends = 0;
            for (const qv::Message& message : sentFor(cookie)) ends += message.header.code == qv::MSG_SAVE_END;
            return ends == 2;
        },
        SESSION_WAIT_MS));
    answer(qv::MSG_SAVE_OK, cookie);
    answer(qv::MSG_SAVE_FAILED, cookie);
    // Each line holds an outcome code and the save's number; save 1's later close follows save 2's
    // failure.
    EXPECT_EQ(outcomes(cookie, 3), (std::vector<std::string>{"4199 1", "4201 2", "4202 1"}));
    EXPECT_FALSE(toned(60, 200));

    // Once both saves are answered, an extra answer, one for an unknown cookie, or one after the
    // session ends each gives a 60 Hz, 200 ms tone.
    answer(qv::MSG_SAVE_OK, cookie);  // no save waits for it
    EXPECT_TRUE(toned(60, 200));
    qv::clearToneLog();
    answer(qv::MSG_SAVE_OK, 999);  // no such session
    EXPECT_TRUE(toned(60, 200));
    awaitClosed(cookie);
    qv::clearToneLog();
    answer(qv::MSG_SAVE_FAILED, cookie);  // the session has ended
    EXPECT_TRUE(toned(60, 200));
}

// A record that could not travel to a TCP/IP client: the client gets no MSG_SAVE_END for
// that save, the editor hears SAVE_FAILED for it, and the next save goes through.
TEST_F(EditorRelayTest, AnOverlongVariableRecordFailsItsSaveOnly) {
    const uint32_t cookie = 32;
    // The 32769-byte record cannot be relayed, while the 32768-byte one in the second save can.
    const std::string tooLong = lengthPrefixed("ok") + lengthPrefixed(std::string(32769, 'L')) + lengthPrefixed("z");
    script(cookie, {"save " + qvtest::bytesHex(tooLong), "outcomes 1", "save " + qvtest::bytesHex(lengthPrefixed(std::string(32768, 'M')))});
    start(cookie, "Edit - big", VARIABLE);
    end(cookie, VARIABLE);
    EXPECT_EQ(outcomes(cookie, 1), (std::vector<std::string>{"4201 1"}));
    const std::vector<qv::Message> sent = awaitClosed(cookie);
    // Save 1 sends only "ok" before failing, with no MSG_SAVE_END and no "z", and save 2 goes
    // through whole.
    ASSERT_EQ(codes(sent), (std::vector<uint32_t>{qv::MSG_SAVE_BEGIN, qv::MSG_SAVE_DATA, qv::MSG_SAVE_BEGIN,
                                                  qv::MSG_SAVE_DATA, qv::MSG_SAVE_END, qv::MSG_EDIT_CLOSED}));
    EXPECT_EQ(payloadOf(sent[1]), "ok");
    EXPECT_EQ(payloadOf(sent[3]), std::string(32768, 'M'));
    answer(qv::MSG_SAVE_OK, cookie);  // answers save 2; the session has ended meanwhile
}

// An editor that takes no loading data for the write bound misses records: the load
// ends there (the busy pointer goes off at once), and whatever the editor saves later is
// failed to it and never reaches the client, whose file stays whole.
TEST_F(EditorRelayTest, AnEditorThatStallsWhileLoadingNeverSavesOverTheClientsFile) {
    // The relay from SetUp is stopped before being replaced by one with a 200 ms write wait.
    relay_->stop();
    makeRelay(qv::KIND_NPIPE, "\\PIPE\\QUORVANE\\P0000001", 200);
    const uint32_t cookie = 34;
    // The editor stops reading the load for 1500 ms, far beyond the write wait.
    script(cookie, {"load-stall 1500", "save " + qvtest::bytesHex(lengthPrefixed("short")), "outcomes 1"});
    start(cookie, "Edit - stalled", VARIABLE);
    const std::string chunk(32768, 'r');
    for (int n = 0; n < 64; ++n) record(cookie, VARIABLE, chunk);  // far more than the socket holds
    // Busy goes off while records are still arriving, as soon as the load is cut short.
    EXPECT_EQ(busy(), (std::vector<bool>{true, false})) << "the load ended when the editor stalled";
    end(cookie, VARIABLE);
    // Ending a load that was cut short gives a 500 Hz, 100 ms tone.
    EXPECT_TRUE(toned(500, 100));
    EXPECT_EQ(outcomes(cookie, 1), (std::vector<std::string>{"4201 1"}));
    const std::vector<qv::Message> sent = awaitClosed(cookie);
    EXPECT_EQ(codes(sent), (std::vector<uint32_t>{qv::MSG_EDIT_CLOSED})) << "no save reached the client";
    // The editor got fewer bytes than all 64 records with their length prefixes.
    EXPECT_LT(awaitFile(cookie, ".load").size(), 64u * (32768 + 4));
    EXPECT_EQ(busy(), (std::vector<bool>{true, false}));
}

// A browse session stores nothing: a save its editor sends anyway is dropped and failed.
TEST_F(EditorRelayTest, ABrowseEditorsSaveIsDroppedAndFailed) {
    const uint32_t cookie = 33;
    script(cookie, {"save " + qvtest::bytesHex(lengthPrefixed("sneaky")), "outcomes 1"});
    start(cookie, "Browse - b", VARIABLE, 0, qv::MSG_BROWSE_START);
    record(cookie, VARIABLE, "view");
    end(cookie, VARIABLE);
    // A browse editor is started with "/NOSAVE", yet the relay still refuses its save.
    EXPECT_NE(awaitFile(cookie, ".argv").find("/NOSAVE\n"), std::string::npos);
    EXPECT_EQ(outcomes(cookie, 1), (std::vector<std::string>{"4201 1"}));
    const std::vector<qv::Message> sent = awaitClosed(cookie);
    ASSERT_EQ(sent.size(), 1u);
    // A browse session closes with param16 0.
    EXPECT_EQ(qvtest::wireBytes(sent[0]), qvtest::wireBytes(qv::makeEmptyMessage(qv::MSG_EDIT_CLOSED, 0, cookie)));
}

struct EditorDeathCase {
    const char* name;
    uint16_t recordLength;
    std::vector<std::string> script;
    std::vector<uint32_t> expected;
};

class EditorDeath : public EditorRelayTest, public testing::WithParamInterface<EditorDeathCase> {};

// Wherever the editor dies, the relay ends the session, tells the client, and never
// sends MSG_SAVE_END for a save that may have been cut off.
TEST_P(EditorDeath, EndsTheSessionWithClosedAndNoPartialSave) {
    const EditorDeathCase& c = GetParam();
    const uint32_t cookie = 44;
    script(cookie, c.script);
    start(cookie, "Edit - d", c.recordLength);
    // 100-byte records for variable sessions, whole records of exactly the record length for fixed
    // ones.
    const std::string bytes = c.recordLength == 0 ? std::string(100, 'r') : std::string(c.recordLength, 'r');
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) record(cookie, c.recordLength, bytes);
    end(cookie, c.recordLength);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    const std::vector<qv::Message> sent = awaitClosed(cookie);
    EXPECT_EQ(codes(sent), c.expected);
    EXPECT_EQ(busy(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(qvtest::eventually([&] { return executor_.activeEditSessions().load() == 0; }));
}

// In MidVariableRecord the second length prefix promises 10 bytes but only "part" follows, so only
// "ab" is relayed. In the fixed case the 16 bytes are two whole 8-byte records, relayed as two
// chunks but still without MSG_SAVE_END.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorDeath,
    testing::Values(
        EditorDeathCase{"MidLoad", 0, {"load-die 1000"}, {qv::MSG_EDIT_CLOSED}},
        EditorDeathCase{"MidVariableRecord", 0, {"save-die " + qvtest::bytesHex(lengthPrefixed("ab") + std::string("\0\0\0\x0A" "part", 8))},
                        {qv::MSG_SAVE_BEGIN, qv::MSG_SAVE_DATA, qv::MSG_EDIT_CLOSED}},
        EditorDeathCase{"AfterWholeFixedRecordsBeforeReopening", 8, {"save-die " + qvtest::bytesHex("12345678abcdefgh")},
                        {qv::MSG_SAVE_BEGIN, qv::MSG_SAVE_DATA, qv::MSG_SAVE_DATA, qv::MSG_EDIT_CLOSED}},
        EditorDeathCase{"WhileIdle", 0, {"sleep 100", "save-die "}, {qv::MSG_EDIT_CLOSED}}),
    [](const testing::TestParamInfo<EditorDeathCase>& info) { return std::string(info.param.name); });

// Stopping (qvconn ends) does not wait for editors: they run on by themselves.
TEST_F(EditorRelayTest, StopDoesNotWaitForRunningEditors) {
    const uint32_t cookie = 55;
    // The editor stays alive long after the load.
    script(cookie, {"sleep 4000"});
    start(cookie, "Edit - s", VARIABLE);
    end(cookie, VARIABLE);
    awaitFile(cookie, ".load");
    const auto began = std::chrono::steady_clock::now();
    relay_->stop();
    // stop() must return well before the editor's four-second sleep ends.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_EQ(executor_.activeEditSessions().load(), 0);
    // Once stopped, the relay answers a new start with MSG_EDIT_CLOSED at once.
    start(56, "Edit - after", VARIABLE);  // refused once stopped
    EXPECT_TRUE(sawFor(56, qv::MSG_EDIT_CLOSED));
}

}  // namespace
