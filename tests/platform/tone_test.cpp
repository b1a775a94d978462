// Tones: the process log, the log file other processes' tests read, and the beep hook.
#include "platform/tone.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace qv {
namespace {

// Reads a whole file as text; a missing file gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Tone, TonesAreLoggedInOrderAndAppendedToTheLogFile) {
    // The log file's size before the test, so only the lines this test appends are compared; each
    // tone adds "frequency duration" and a newline.
    const std::string logFile = std::getenv("QUORVANE_TONE_LOG");
    const size_t earlier = fileText(logFile).size();
    clearToneLog();
    int beeps = 0;
    setBeepHook([&beeps] { ++beeps; });
    tone(60, 100);
    tone(300, 100);
    tone(1000, 100);
    // Without a hook the last tone does not beep, yet it is still logged and appended to the file.
    setBeepHook(nullptr);
    tone(500, 100);

    EXPECT_EQ((std::vector<Tone>{{60, 100}, {300, 100}, {1000, 100}, {500, 100}}), toneLog());
    EXPECT_EQ(3, beeps) << "the desktop beeps only while a hook is installed";
    EXPECT_EQ("60 100\n300 100\n1000 100\n500 100\n", fileText(logFile).substr(earlier));
    clearToneLog();
    EXPECT_TRUE(toneLog().empty());
}

TEST(Tone, TheLogKeepsTheLatestTones) {
    clearToneLog();
    // 1100 tones into a log holding 1024: the oldest 76 are dropped, so the log runs from tone 76
    // to tone 1099.
    for (int i = 0; i < 1100; ++i) tone(i, 1);
    const std::vector<Tone> log = toneLog();
    ASSERT_EQ(1024u, log.size());
    EXPECT_EQ(Tone({1100 - 1024, 1}), log.front());
    EXPECT_EQ(Tone({1099, 1}), log.back());
}

}  // namespace
}  // namespace qv
