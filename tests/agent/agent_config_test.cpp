// The configuration record and "QVAGENT.INI": defaults, partial files, the byte
// layout, saving (always 44 bytes, running flags never read back), failed saves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netdb.h>

#include "agent/agent_config.h"
#include "agent/config_document.h"
#include "platform/tone.h"
#include "shared/byte_order.h"
#include "test_dirs.h"

namespace qv {
namespace {

// Reads the whole file as bytes. A missing file gives an empty vector because the stream then
// yields nothing.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Creates the file or truncates it, then writes exactly these bytes.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Counts every entry in the folder, hidden ones included. The save tests use it to show that
// nothing but the target is left beside it.
long entriesIn(const std::filesystem::path& folder) {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{});
}

// Gives a QVAGENT.INI path inside a folder from makeScratchDir. The file itself is not created.
std::string scratchFile() { return qvtest::makeScratchDir("config") + "/QVAGENT.INI"; }

TEST(AgentConfig, DefaultsWithoutAFile) {
    // The test skips when the services database has a quorvane entry, because the expected port of
    // 7000 assumes that no such entry is found.
    if (getservbyname("quorvane", "tcp") != nullptr) GTEST_SKIP() << "this machine's services database names quorvane";
    const AgentConfig config = loadConfig(scratchFile());
    EXPECT_EQ(config.npipeMaxSessions, 24);
    EXPECT_EQ(config.tcpipMaxSessions, 24);
    EXPECT_EQ(config.appcMaxSessions, 24);
    EXPECT_EQ(config.tcpipAddress, 0u);
    EXPECT_EQ(config.tcpipPort, 7000u);
    EXPECT_EQ(config.appcModeName, "#INTER");
    EXPECT_EQ(config.npipeAutoStart + config.tcpipAutoStart + config.appcAutoStart, 0);
    EXPECT_EQ(config, defaultAgentConfig());
}

TEST(AgentConfig, TheFileLivesUnderTheConfigHome) {
    // Relies on XDG_CONFIG_HOME being set in the test environment.
    EXPECT_EQ(configFilePath(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/quorvane/QVAGENT.INI");
}

// Each field gets a distinct value so that a shifted offset shows. Counts, address and port are
// u32 values at bytes 0 to 19, six u16 flags sit at 20 to 31, and the mode name starts at 32.
TEST(AgentConfig, FieldsSitAtTheirOffsetsLittleEndian) {
    AgentConfig config;
    config.npipeMaxSessions = 1;
    // A count of -2 checks that a negative count is stored as its two's-complement bits,
    // 0xFFFFFFFE.
    config.tcpipMaxSessions = -2;
    config.appcMaxSessions = 3;
    config.tcpipAddress = 0x0A000001;
    config.tcpipPort = 7001;
    config.tcpipAutoStart = 1;
    config.npipeAutoStart = 2;
    config.appcAutoStart = 3;
    config.tcpipRunning = 4;
    config.npipeRunning = 5;
    config.appcRunning = 6;
    // Eleven characters fill bytes 32 to 42, which leaves byte 43 for the terminating zero checked
    // below.
    config.appcModeName = "ABCDEFGHIJK";
    const ConfigBytes bytes = encodeConfig(config);
    EXPECT_EQ(getU32Le(&bytes[0]), 1u);
    EXPECT_EQ(getU32Le(&bytes[4]), 0xFFFFFFFEu);
    EXPECT_EQ(getU32Le(&bytes[8]), 3u);
    EXPECT_EQ(getU32Le(&bytes[12]), 0x0A000001u);
    EXPECT_EQ(getU32Le(&bytes[16]), 7001u);
    // The u16 order is tcpipAutoStart, npipeAutoStart, appcAutoStart, tcpipRunning, npipeRunning,
    // appcRunning. That is why 1 to 6 were assigned in that order; for example, npipeRunning = 5
    // sits at byte 20 + 2 * 4 = 28.
    for (size_t field = 0; field < 6; ++field) EXPECT_EQ(getU16Le(&bytes[20 + 2 * field]), field + 1) << field;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[32])), "ABCDEFGHIJK");
    EXPECT_EQ(bytes[43], 0);
    EXPECT_EQ(decodeConfig(bytes), config);
}

// A file shorter than the record still sets each field it fully covers. The AutoStart flags and
// the mode name keep their defaults.
TEST(AgentConfig, ATwentyByteFileSetsCountsAddressAndPortOnly) {
    const std::string path = scratchFile();
    std::vector<uint8_t> bytes(20);
    putU32Le(&bytes[0], 5);
    putU32Le(&bytes[4], 6);
    putU32Le(&bytes[8], 7);
    putU32Le(&bytes[12], 0x7F000001);
    putU32Le(&bytes[16], 7777);
    writeFile(path, bytes);
    const AgentConfig config = loadConfig(path);
    EXPECT_EQ(config.npipeMaxSessions, 5);
    EXPECT_EQ(config.tcpipMaxSessions, 6);
    EXPECT_EQ(config.appcMaxSessions, 7);
    EXPECT_EQ(config.tcpipAddress, 0x7F000001u);
    EXPECT_EQ(config.tcpipPort, 7777u);
    EXPECT_EQ(config.npipeAutoStart + config.tcpipAutoStart + config.appcAutoStart, 0);
    EXPECT_EQ(config.appcModeName, "#INTER");
}

TEST(AgentConfig, BytesBeyondTheFortyFourthAreIgnoredAndRunningFlagsAreNeverRead) {
    const std::string path = scratchFile();
    AgentConfig stored;
    stored.npipeAutoStart = 1;
    stored.npipeRunning = 1;
    stored.tcpipRunning = 1;
    stored.appcRunning = 1;
    const ConfigBytes encoded = encodeConfig(stored);
    std::vector<uint8_t> bytes(encoded.begin(), encoded.end());
    // Padding to 100 bytes with 0xAB means any read past byte 44 would show up as a changed field.
    bytes.resize(100, 0xAB);
    writeFile(path, bytes);
    const AgentConfig loaded = loadConfig(path);
    EXPECT_EQ(loaded.npipeAutoStart, 1);
    // The flags were stored as 1, yet all three running flags load as 0.
    EXPECT_EQ(loaded.npipeRunning + loaded.tcpipRunning + loaded.appcRunning, 0);
}

TEST(AgentConfig, ASavedFileHas44BytesWithTheRunningFlagsYetLoadsWithEveryServiceStopped) {
    clearToneLog();
    ConfigDocument document;
    document.path = scratchFile();
    // A stored port of 0 must survive the save and the reload unchanged.
    document.record.tcpipPort = 0;
    document.dirty = true;
    // Only the named pipe runs at save time, so the npipeRunning u16 at byte 28 becomes 1 while
    // tcpipRunning at 26 stays 0.
    ASSERT_TRUE(saveConfigDocument(document, RunningServices{true, false, false}));
    EXPECT_FALSE(document.dirty);
    const std::vector<uint8_t> bytes = fileBytes(document.path);
    ASSERT_EQ(bytes.size(), AGENT_CONFIG_SIZE);
    EXPECT_EQ(getU16Le(&bytes[28]), 1);  // npipeRunning
    EXPECT_EQ(getU16Le(&bytes[26]), 0);
    const AgentConfig loaded = loadConfig(document.path);
    EXPECT_EQ(loaded.npipeRunning + loaded.tcpipRunning + loaded.appcRunning, 0);
    EXPECT_EQ(loaded.tcpipPort, 0u);
    EXPECT_EQ(toneLog(), (std::vector<Tone>{Tone{900, 100}}));
    // The folder must hold exactly one entry, the saved file.
    EXPECT_EQ(entriesIn(std::filesystem::path(document.path).parent_path()), 1);  // no temporary file left beside it
}

TEST(AgentConfig, ASaveIntoAMissingFolderMakesIt) {
    // Both `a` and `b` are missing, so the save must create every folder on the path.
    const std::string path = qvtest::makeScratchDir("config") + "/a/b/QVAGENT.INI";
    EXPECT_TRUE(saveConfig(path, AgentConfig{}).ok());
    EXPECT_EQ(fileBytes(path).size(), AGENT_CONFIG_SIZE);
}

TEST(AgentConfig, AFileThatCannotBeCreatedKeepsTheDirtyFlagAndStillSoundsTheTone) {
    // A plain file where a folder is expected means the target path can never be created.
    const std::string notAFolder = qvtest::makeScratchDir("blocked") + "/plain-file";
    writeFile(notAFolder, {1, 2, 3});
    ConfigDocument document;
    document.path = notAFolder + "/QVAGENT.INI";
    clearToneLog();
    document.dirty = true;
    EXPECT_FALSE(saveConfigDocument(document, {}));
    EXPECT_TRUE(document.dirty);
    EXPECT_EQ(toneLog(), (std::vector<Tone>{Tone{900, 100}}));
    // The failed save must leave the blocking file's bytes untouched.
    EXPECT_EQ(fileBytes(notAFolder), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(AgentConfig, ASaveOverAFolderFailsAndLeavesNoTemporaryFile) {
    const std::string folder = qvtest::makeScratchDir("blocked");
    ConfigDocument document;
    document.path = folder + "/QVAGENT.INI";
    // A folder already occupies the target path itself.
    std::filesystem::create_directory(document.path);
    document.dirty = true;
    EXPECT_FALSE(saveConfigDocument(document, {}));
    EXPECT_TRUE(document.dirty);
    // The only entry left is the folder that blocked the save.
    EXPECT_EQ(entriesIn(folder), 1);
}

}  // namespace
}  // namespace qv
