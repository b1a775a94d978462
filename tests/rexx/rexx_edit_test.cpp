// WinEdit and the client's file handling under regina, against the scripted peer
// playing qvconn: the records a file is sent as, saves written back by replacement,
// sessions told apart by their cookies, and echoes, breaks and refusals that must never
// touch a file the REXX program did not hand over.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rexx_run.h"
#include "shared/message_codes.h"
#include "test_dirs.h"
#include "test_files.h"

using namespace qvrexx_test;
using namespace std::string_literals;

namespace {

constexpr char ECHO_EDIT[] = "on MSG_EDIT_REQUEST\n  echo\n";
constexpr char ECHO_BROWSE[] = "on MSG_BROWSE_REQUEST\n  echo\n";
constexpr char LOADED[] = "on MSG_EDIT_END\n  event 1 LOADED\n";
constexpr char SAVED[] = "on MSG_SAVE_OK\n  event 1 SAVED\n";
constexpr char REFUSED[] = "on MSG_SAVE_FAILED\n  event 1 REFUSED\n";
constexpr char NO_FILE[] = "\x01none";  // the file does not exist

// What the peer saw of the file after the client's request.
enum class Sent {
    Records,  // START, a DATA per record, END
    EndOnly,  // the file could not be opened: MSG_EDIT_END alone
    Nothing,  // no echo came, so nothing was sent
};

struct EditCase {
    const char* name;
    std::string file;
    std::string before;  // the file's bytes before WinEdit, or NO_FILE
    const char* option;  // WinEdit's third argument, "-" for none
    std::string rules;   // the peer's script
    std::vector<std::string> events;
    std::string answer;  // WinEdit's error text; empty when it names the file
    Sent sent;
    uint16_t recordLength;
    std::vector<std::string> records;
    uint32_t saveAnswer;  // the client's answer to the peer's save, 0 for none
    std::string after;    // the file's bytes at the end, or NO_FILE
    // The editing notices WinEvent gave meanwhile: QUORVANE.EDIT's word, and 1 when
    // its path is the file's full path.
    std::vector<std::string> news = {};
};

std::string upperHex(const std::string& bytes) {
    std::string hex = bytesHex(bytes);
    for (char& c : hex) c = char(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%o", unsigned(mode));
    return text;
}

// The permissions a file made by this process (and so by the interpreter) gets.
std::string createdMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return modeText(0666 & ~mask);
}

// The cookie in param32 of a recorded message.
uint32_t cookieOf(const std::string& hex) { return hex.size() >= 32 ? uint32_t(std::stoul(hex.substr(24, 8), nullptr, 16)) : 0; }

// Runs edit_file.rexx for one case and checks what the script said and the peer saw.
void runEditCase(const EditCase& c, const std::string& transport) {
    SCOPED_TRACE(std::string(c.name) + " over " + transport);
    const bool existed = c.before != NO_FILE;
    const bool absolute = c.file.front() == '/';
    const char* mode = existed && !absolute ? "640" : "-";
    Scenario scenario = makeScenario("edit_file.rexx", transport);
    scenario.peerRules = c.rules;
    scenario.arguments = {c.file, existed && !absolute ? (c.before.empty() ? "empty" : bytesHex(c.before)) : "-", c.option,
                          std::to_string(c.events.size()), mode};
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);

    std::vector<std::string> expected = {c.answer.empty() ? "match=1" : "match=0"};
    for (const std::string& event : c.events) expected.push_back("event=" + event);
    for (const std::string& notice : c.news) expected.push_back("news=" + notice);
    if (c.after == NO_FILE) {
        expected.push_back("file=none");
    } else {
        expected.push_back("file=" + upperHex(c.after));
        expected.push_back("mode=" + (existed && !absolute ? "640"s : createdMode()));
    }
    expected.push_back("leftover=0");
    ASSERT_FALSE(outcome.output.empty());
    if (!c.answer.empty()) {
        EXPECT_EQ(outcome.output.front(), "edit=" + c.answer);
    }
    EXPECT_EQ(std::vector<std::string>(outcome.output.begin() + 1, outcome.output.end()), expected);

    const bool browse = std::string(c.option) != "-";
    const std::vector<std::string> records = recordsOf(outcome, 1);
    std::vector<std::string> wanted = {headerHex(qv::MSG_OPEN, 4) + bytesHex("Edit"),
                                       headerHex(browse ? qv::MSG_BROWSE_REQUEST : qv::MSG_EDIT_REQUEST, uint32_t(c.file.size())) +
                                           bytesHex(c.file)};
    uint32_t cookie = 0;
    if (c.sent == Sent::EndOnly) wanted.push_back(headerHex(qv::MSG_EDIT_END, 0));
    if (c.sent == Sent::Records) {
        ASSERT_GE(records.size(), 3u);
        cookie = cookieOf(records[2]);
        EXPECT_NE(cookie, 0u);
        const std::string title = (browse ? "Browse - " : "Edit - ") + c.file;
        wanted.push_back(textMessageHex(browse ? qv::MSG_BROWSE_START : qv::MSG_EDIT_START, title, c.recordLength, cookie));
        for (const std::string& record : c.records) {
            wanted.push_back(headerHex(qv::MSG_EDIT_DATA, uint32_t(record.size()), c.recordLength, cookie) + bytesHex(record));
        }
        wanted.push_back(headerHex(qv::MSG_EDIT_END, 0, c.recordLength, cookie));
    }
    if (c.saveAnswer != 0) wanted.push_back(headerHex(c.saveAnswer, 0, 0, cookie));
    wanted.push_back("END");
    EXPECT_EQ(records, wanted);
}

std::vector<EditCase> editCases() {
    const std::string block = "\0"s + std::string(79, 'b');
    const std::string shortBlock = std::string(20, 'c');
    const std::string savedBlock = std::string(79, 'd') + "\0"s;
    const std::string longLine(40000, 'x');
    const std::string edit = std::string(ECHO_EDIT);
    return {
        // A new name: created empty, sent as an empty text file.
        {"NewFile", "new.txt", NO_FILE, "-", edit + LOADED, {"'LOADED'"}, "", Sent::Records, 0, {}, 0, ""},
        // CR LF lines; a save writes each record with CR LF, keeping the permissions.
        {"CrLfFileSaved", "crlf.txt", "one\r\n\r\nthree\r\n", "-", edit + "on MSG_EDIT_END\n  save 1 uno||tres\n" + SAVED,
         {"'SAVED'"}, "", Sent::Records, 0, {"one", "", "three"}, qv::MSG_SAVE_OK, "uno\r\n\r\ntres\r\n", {"SAVED 1"}},
        {"LastLineWithoutLineEnd", "last.txt", "one\r\ntwo", "-", edit + LOADED, {"'LOADED'"}, "", Sent::Records, 0,
         {"one", "two"}, 0, "one\r\ntwo"},
        // "a" 1A CR LF loses all three; a 1A alone after the last line end is an empty record.
        {"EndOfFileMarks", "marks.txt", "a\x1A\r\nb\r\n\x1A", "-", edit + LOADED, {"'LOADED'"}, "", Sent::Records, 0,
         {"a", "b", ""}, 0, "a\x1A\r\nb\r\n\x1A"},
        // A file whose first line end is a bare LF stays a LF file.
        {"LineFeedFileSaved", "lf.txt", "x\ny\r\n", "-", edit + "on MSG_EDIT_END\n  save 1 p||q\n" + SAVED, {"'SAVED'"}, "",
         Sent::Records, 0, {"x", "y"}, qv::MSG_SAVE_OK, "p\n\nq\n", {"SAVED 1"}},
        // A line longer than 32768 bytes comes in two records.
        {"LongLine", "long.txt", longLine + "\n", "-", edit + LOADED, {"'LOADED'"}, "", Sent::Records, 0,
         {longLine.substr(0, 32768), longLine.substr(32768)}, 0, longLine + "\n"},
        // A zero byte: 80-byte blocks, the short last one too; saved back without line ends.
        {"BinaryFileSaved", "data.bin", block + shortBlock, "-",
         edit + "on MSG_EDIT_END\n  save 1 " + std::string(79, 'd') + "\\x00|e\\x00e\n" + SAVED, {"'SAVED'"}, "",
         Sent::Records, 80, {block, shortBlock}, qv::MSG_SAVE_OK, savedBlock + "e\0e"s, {"SAVED 1"}},
        // "nosave" in lower case browses; a save sent anyway changes nothing.
        {"BrowseNeverWrites", "keep.txt", "keep\r\n", "nosave", std::string(ECHO_BROWSE) + "on MSG_EDIT_END\n  save 1 gone\n" + REFUSED,
         {"'REFUSED'"}, "", Sent::Records, 0, {"keep"}, qv::MSG_SAVE_FAILED, "keep\r\n"},
        // The peer hangs up in the middle of a save: the original stays, no temporary file is left.
        {"SaveBrokenOff", "safe.txt", "safe\r\n", "-", edit + "on MSG_EDIT_END\n  save-break 1 lost|half\n", {"LEAVE"}, "",
         Sent::Records, 0, {"safe"}, 0, "safe\r\n"},
        // After MSG_EDIT_CLOSED the cookie names nothing: a save for it is ignored. The
        // program is told of the session's end.
        {"ClosedSessionTakesNoSave", "stay.txt", "stay\r\n", "-",
         edit + "on MSG_EDIT_END\n  closed 1\n  save 1 new\n  event 1 DONE\n", {"'DONE'"}, "", Sent::Records, 0, {"stay"}, 0,
         "stay\r\n", {"CLOSED 1"}},
        // The connection breaks while WinEdit waits.
        {"BrokenWhileWaiting", "never.txt", NO_FILE, "-", "on MSG_EDIT_REQUEST\n  hangup\n", {"LEAVE"}, "ERROR FILE 1202",
         Sent::Nothing, 0, {}, 0, NO_FILE},
        // A file that cannot be opened: only MSG_EDIT_END follows the echo.
        {"MissingFileBrowsed", "missing.txt", NO_FILE, "NOSAVE", std::string(ECHO_BROWSE) + "on MSG_EDIT_END\n  event 1 NOTHING\n",
         {"'NOTHING'"}, "ERROR FILE 1205", Sent::EndOnly, 0, {}, 0, NO_FILE},
    };
}

// Under the superuser, permissions stop the interpreter only when it cannot gain the
// right to override them: the right leaves the bounding set, which a started program
// keeps. True when children of this process are bound by permissions.
bool childrenBoundByPermissions() {
    if (geteuid() != 0) return true;
    return prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0;
}

}  // namespace

TEST(RexxEdit, FilesAreSentAndSavedOverTheNamedPipe) {
    for (const EditCase& c : editCases()) runEditCase(c, "pipe");
}

TEST(RexxEdit, AFileIsSentAndSavedOverTcpIpAndAppc) {
    for (const char* transport : {"tcp", "appc"}) {
        for (const EditCase& c : editCases()) {
            const std::string name = c.name;
            if (name == "CrLfFileSaved" || name == "BinaryFileSaved" || name == "LongLine") runEditCase(c, transport);
        }
    }
}

TEST(RexxEdit, AFolderThatRefusesTheTemporaryFileFailsTheSave) {
    const std::string folder = qvtest::makeScratchDir("rexx-edit") + "/locked";
    const std::string file = qvtest::makeFileInUnwritableDirectory(folder, "locked.txt", "locked\r\n");
    if (file.empty() || !childrenBoundByPermissions()) GTEST_SKIP() << "a folder that refuses new files cannot be arranged";
    const EditCase c = {"LockedFolder", file, "locked\r\n", "-",
                        std::string(ECHO_EDIT) + "on MSG_EDIT_END\n  save 1 changed\n" + REFUSED, {"'REFUSED'"}, "", Sent::Records,
                        0, {"locked"}, qv::MSG_SAVE_FAILED, "locked\r\n", {"NOTSAVED 1"}};
    runEditCase(c, "pipe");
    chmod(folder.c_str(), 0755);
}

TEST(RexxEdit, SessionsKeepTheirCookiesAndUnaskedEchoesOpenNothing) {
    Scenario scenario = makeScenario("edit_sessions.rexx");
    scenario.peerRules =
        // Echoes of requests never made: a name of the peer's choosing, and names or
        // kinds that differ from the pending request.
        "on MSG_OPEN\n  forge edit planted.txt\n  forge browse planted.txt\n"
        "on MSG_EDIT_REQUEST\n  forge edit other.txt\n  forge browse one.txt\n  echo\n"
        "on MSG_BROWSE_REQUEST\n  forge edit two.txt\n  echo\n"
        "on MSG_EDIT_END\n  event 1 FIRST\n"
        "on MSG_EDIT_END\n  save 1 first saved\n  save 2 browse saved\n" +
        std::string(SAVED) + REFUSED;
    const Outcome outcome = runScenario(scenario);
    expectCleanRun(outcome);
    const std::vector<std::string> expected = {
        "first=1", "event='FIRST'", "second=1", "news=SAVED 1", "event='SAVED'", "event='REFUSED'",
        "one.txt=" + upperHex("first saved\r\n"), "two.txt=" + upperHex("second\r\n"), "planted.txt=none", "other.txt=none",
    };
    EXPECT_EQ(outcome.output, expected);

    const std::vector<std::string> records = recordsOf(outcome, 1);
    ASSERT_GE(records.size(), 6u);
    const uint32_t first = cookieOf(records[2]);
    const uint32_t second = cookieOf(records[5]);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    const std::vector<std::string> wanted = {
        headerHex(qv::MSG_OPEN, 8) + bytesHex("Sessions"),
        headerHex(qv::MSG_EDIT_REQUEST, 7) + bytesHex("one.txt"),
        textMessageHex(qv::MSG_EDIT_START, "Edit - one.txt", 0, first),
        headerHex(qv::MSG_EDIT_END, 0, 0, first),
        headerHex(qv::MSG_BROWSE_REQUEST, 7) + bytesHex("two.txt"),
        textMessageHex(qv::MSG_BROWSE_START, "Browse - two.txt", 0, second),
        headerHex(qv::MSG_EDIT_DATA, 6, 0, second) + bytesHex("second"),
        headerHex(qv::MSG_EDIT_END, 0, 0, second),
        headerHex(qv::MSG_SAVE_OK, 0, 0, first),
        headerHex(qv::MSG_SAVE_FAILED, 0, 0, second),
        "END",
    };
    EXPECT_EQ(records, wanted);
}
