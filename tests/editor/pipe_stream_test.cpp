// The editor pipe stream against a stand-in for the connection program: records in,
// the load ending when the writer disconnects, saves coming back in the pipe layout on
// fresh connections, and the save-outcome socket.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "document_lines.h"
#include "editor/document_io.h"
#include "platform/save_outcome.h"
#include "shared/message_codes.h"
#include "test_files.h"

namespace qv {
namespace {

constexpr int WAIT_MS = 5000;
// One name serves as the document's fileName, which sends loads and saves over the pipe, and as
// the key of the save-outcome socket.
const std::string PIPE = "\\PIPE\\P0000042\\WINEDIT\\F123456.789";

// Takes an explicit count so that zero bytes inside the literals are kept.
std::string s(const char* bytes, size_t count) { return std::string(bytes, count); }

// Writes in small pieces with pauses, so that the reader sees short reads.
void writeInPieces(int fd, const std::string& bytes) {
    // Sends three bytes at a time and pauses 1 ms every tenth piece (done is a multiple of 30);
    // MSG_NOSIGNAL turns a closed peer into a failed send rather than SIGPIPE.
    for (size_t done = 0; done < bytes.size(); done += 3) {
        ASSERT_GT(send(fd, bytes.data() + done, std::min<size_t>(3, bytes.size() - done), MSG_NOSIGNAL), 0);
        if (done % 30 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What the stand-in saw: the two saves and what came on the connection left open.
struct StandInLog {
    std::string saves[2];
    std::string afterSaves;
    // Cleared when any wait for a connection timed out.
    bool accepted = true;
};

// The connection program's half: one load, then one connection per save.
StandInLog runStandIn(PipeServer& server, const std::string& load) {
    StandInLog log;
    UniqueFd loading = server.waitForClient(nullptr, WAIT_MS);
    // A timed-out wait returns an empty log marked not accepted, which the test asserts first.
    if (!loading) return StandInLog{{}, {}, false};
    writeInPieces(loading.get(), load);
    // Closing the load connection marks the end of the data: the editor's load finishes on this
    // disconnect.
    loading.reset();  // the end of the data
    for (std::string& save : log.saves) {
        UniqueFd saving = server.waitForClient(nullptr, WAIT_MS);
        if (!saving) return StandInLog{{}, {}, false};
        // Each save comes on its own connection and is read until the editor closes it.
        save = qvtest::readUntilClosed(saving.get(), WAIT_MS);
    }
    // After the last save the editor connects once more, and closeDocument must close that
    // connection without sending anything, so afterSaves stays empty.
    UniqueFd idle = server.waitForClient(nullptr, WAIT_MS);
    if (!idle) return StandInLog{{}, {}, false};
    log.afterSaves = qvtest::readUntilClosed(idle.get(), WAIT_MS);
    return log;
}

struct PipeCase {
    const char* name;
    RecordFormat format;
    bool ebcdic;
    std::string load;
    std::vector<std::string> records;
    std::string save;  // after line 2 becomes "x"
};

class PipeStreamTable : public testing::TestWithParam<PipeCase> {};

TEST_P(PipeStreamTable, LoadThenTwoSavesOnFreshConnections) {
    const PipeCase& c = GetParam();
    PipeServer server;
    ASSERT_TRUE(server.create(PIPE).ok());
    auto standIn = std::async(std::launch::async, [&] { return runStandIn(server, c.load); });

    Document document;
    ViewState view;
    document.fileName = PIPE;
    document.format = c.format;
    if (c.ebcdic) document.flags |= DocFlags::Ebcdic;
    const LoadReport load = loadDocument(document, view);
    EXPECT_EQ(load.result, LoadResult::Loaded) << load.status.message;
    EXPECT_EQ(qvtest::lineTexts(document), c.records);
    EXPECT_TRUE(document.handle.valid()) << "the pipe is opened again after the load";

    const std::string edit = "x";
    ASSERT_TRUE(setLineText(document, 2, reinterpret_cast<const uint8_t*>(edit.data()), 1, GrowMargin::Typing));
    EXPECT_TRUE(saveDocument(document).ok());
    // pipeSaves counts saves that reached the program and is the number the matching save outcome
    // carries.
    EXPECT_EQ(document.pipeSaves, 1u) << "the save's outcome will name it 1";
    EXPECT_TRUE(saveDocument(document).ok());
    EXPECT_EQ(document.pipeSaves, 2u);
    closeDocument(document);

    const StandInLog log = standIn.get();
    ASSERT_TRUE(log.accepted);
    EXPECT_EQ(log.saves[0], c.save);
    EXPECT_EQ(log.saves[1], c.save);
    EXPECT_EQ(log.afterSaves, "") << "the connection opened after the last save carries nothing";
}

// Worked: in the four-byte case the second record grows from length 0 to 1 ("x"), so the 20-byte
// load saves as 21 bytes; the fixed cases read 8-byte slices, and only the absolute one pads the
// edited "x" to 8 bytes with seven 0x40 bytes, the EBCDIC space.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PipeStreamTable,
    testing::Values(
        PipeCase{"FourByteHeaders", RecordFormat{4, false, Delimiter::Header, false}, false,
                 s("\0\0\0\x05hello\0\0\0\0\0\0\0\x03" "abc", 20), {"hello", "", "abc"},
                 s("\0\0\0\x05hello\0\0\0\x01x\0\0\0\x03" "abc", 21)},
        PipeCase{"TwoByteHeaders", RecordFormat{2, false, Delimiter::Header, false}, false,
                 s("\0\x02hi\0\0", 6), {"hi", ""}, s("\0\x02hi\0\x01x", 7)},
        PipeCase{"FixedAbsoluteEbcdic", RecordFormat{8, true, Delimiter::CrLf, true}, true,
                 "ABCDEFGH12345678", {"ABCDEFGH", "12345678"}, "ABCDEFGHx\x40\x40\x40\x40\x40\x40\x40"},
        PipeCase{"FixedArbitrary", RecordFormat{8, true, Delimiter::CrLf, false}, false,
                 "ABCDEFGH12345678", {"ABCDEFGH", "12345678"}, "ABCDEFGHx"}),
    [](const testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

// With no server the load gives NotOpened, one empty line and a ready view, and a later save
// cannot open the pipe.
TEST(PipeStream, PipeThatNobodyServesGivesAnEmptyDocument) {
    Document document;
    ViewState view;
    document.fileName = "\\PIPE\\NOBODY\\HERE";
    document.format = RecordFormat{4, false, Delimiter::Header, false};
    const LoadReport load = loadDocument(document, view);
    EXPECT_EQ(load.result, LoadResult::NotOpened);
    EXPECT_EQ(document.lineCount(), 1u);
    EXPECT_TRUE(view.documentReady);
    EXPECT_EQ(loadStatusText(document, load.result), "New (Empty)");
    EXPECT_EQ(saveDocument(document).result, SaveResult::CannotOpen);
}

TEST(PipeStream, SaveAfterTheConnectionProgramEndedFails) {
    PipeServer server;
    ASSERT_TRUE(server.create(PIPE).ok());
    auto standIn = std::async(std::launch::async, [&] {
        UniqueFd loading = server.waitForClient(nullptr, WAIT_MS);
        const std::string record = s("\0\0\0\x01z", 5);
        if (loading) send(loading.get(), record.data(), record.size(), MSG_NOSIGNAL);
    });
    Document document;
    ViewState view;
    document.fileName = PIPE;
    document.format = RecordFormat{4, false, Delimiter::Header, false};
    EXPECT_EQ(loadDocument(document, view).result, LoadResult::Loaded);
    standIn.get();
    server.close();  // the connection program is gone: the waiting connection breaks
    const SaveReport save = saveDocument(document);
    // Without a listener the reconnection fails and the handle is dropped.
    EXPECT_EQ(save.result, SaveResult::CannotOpen);
    EXPECT_FALSE(document.handle.valid());
    EXPECT_EQ(document.pipeSaves, 0u) << "a save that sent nothing has no number";
}

// The connection program goes away in the middle of the data: the records before the
// break stay, the load reports an error and the part can never be saved over the whole.
class BrokenLoad : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(BrokenLoad, EndsAsALoadErrorWithTheRecordsBeforeIt) {
    PipeServer server;
    ASSERT_TRUE(server.create(PIPE).ok());
    const std::string sent = GetParam().second;
    auto standIn = std::async(std::launch::async, [&] {
        UniqueFd loading = server.waitForClient(nullptr, WAIT_MS);
        if (loading) writeInPieces(loading.get(), sent);
    });
    Document document;
    ViewState view;
    document.fileName = PIPE;
    document.format = RecordFormat{4, false, Delimiter::Header, false};
    const LoadReport load = loadDocument(document, view);
    standIn.get();
    EXPECT_EQ(load.result, LoadResult::ReadError);
    EXPECT_EQ(loadStatusText(document, load.result), "Error Loading!");
    EXPECT_EQ(qvtest::lineTexts(document).front(), "abc");
    EXPECT_TRUE(document.has(DocFlags::NoSave));
    EXPECT_TRUE(view.documentReady);
}

// Worked: "InsideAHeader" sends the "abc" record and then 2 of the next 4 header bytes;
// "InsideARecord" sends a header announcing 5 bytes and then only "de".
INSTANTIATE_TEST_SUITE_P(PipeStream, BrokenLoad,
                         testing::Values(std::make_pair("InsideAHeader", s("\0\0\0\3abc\0\0", 9)),
                                         std::make_pair("InsideARecord", s("\0\0\0\3abc\0\0\0\5de", 13))),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(PipeStream, DelimitedFormatCannotLoadOverThePipe) {
    PipeServer server;
    ASSERT_TRUE(server.create(PIPE).ok());
    auto standIn = std::async(std::launch::async, [&] {
        UniqueFd loading = server.waitForClient(nullptr, WAIT_MS);
        if (loading) send(loading.get(), "abc\r\n", 5, MSG_NOSIGNAL);
    });
    Document document;
    ViewState view;
    // The document keeps its default CR-LF format, which the pipe load refuses with Failure,
    // leaving one line.
    document.fileName = PIPE;  // CR-LF format
    const LoadReport load = loadDocument(document, view);
    standIn.get();
    EXPECT_EQ(load.result, LoadResult::Failure);
    EXPECT_EQ(loadStatusText(document, load.result), "Error Loading!");
    EXPECT_EQ(document.lineCount(), 1u);
}

TEST(SaveOutcome, PolledOutcomesArriveInOrderAndStrangersAreIgnored) {
    SaveOutcomeListener listener;
    ASSERT_TRUE(listener.open(PIPE).ok());
    SaveOutcomeListener second;
    EXPECT_FALSE(second.open(PIPE).ok()) << "one editor per pipe";
    std::vector<std::pair<uint32_t, uint32_t>> got;
    const auto collect = [&](uint32_t message, uint32_t saveNumber) { got.emplace_back(message, saveNumber); };
    uint32_t saveNumber = 0;
    // Outcomes are numbered 1 to 4 in order; 0x1234 is no known message, so number 2 never reaches
    // collect.
    for (uint32_t message : {SAVE_DONE, 0x1234u, SAVE_CLOSE, SAVE_FAILED}) {
        ASSERT_TRUE(sendSaveOutcome(PIPE, message, ++saveNumber).ok());
        // Polls for up to WAIT_MS after each send, so outcomes are taken one at a time in sending
        // order.
        listener.receive(collect, WAIT_MS);
    }
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint32_t>>{{SAVE_DONE, 1}, {SAVE_CLOSE, 3}, {SAVE_FAILED, 4}}));
    // With a 10 ms wait and nothing sent, receive returns 0.
    EXPECT_EQ(listener.receive(collect, 10), 0) << "nothing more arrives";
}

TEST(SaveOutcome, ListeningThreadCallsBack) {
    SaveOutcomeListener listener;
    ASSERT_TRUE(listener.open(PIPE).ok());
    std::promise<uint32_t> first, second;
    int calls = 0;
    // start delivers outcomes on a listening thread; the first call fills first and the second
    // fills second.
    listener.start([&](uint32_t message, uint32_t saveNumber) {
        (calls++ == 0 ? first : second).set_value(message + (saveNumber << 16));
    });
    ASSERT_TRUE(sendSaveOutcome(PIPE, SAVE_DONE, 7).ok());
    ASSERT_TRUE(sendSaveOutcome(PIPE, SAVE_CLOSE, 7).ok());
    auto firstValue = first.get_future();
    auto secondValue = second.get_future();
    ASSERT_EQ(firstValue.wait_for(std::chrono::milliseconds(WAIT_MS)), std::future_status::ready);
    ASSERT_EQ(secondValue.wait_for(std::chrono::milliseconds(WAIT_MS)), std::future_status::ready);
    // Each value is the message plus the save number shifted left by 16, so one comparison checks
    // both.
    EXPECT_EQ(firstValue.get(), SAVE_DONE + (7u << 16));
    EXPECT_EQ(secondValue.get(), SAVE_CLOSE + (7u << 16));
    // After close nothing listens under the name, so a send reports PIPE_NOT_FOUND.
    listener.close();
    EXPECT_EQ(sendSaveOutcome(PIPE, SAVE_DONE, 1).code, PIPE_NOT_FOUND) << "a closed editor is not found";
}

}  // namespace
}  // namespace qv
