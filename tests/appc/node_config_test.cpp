// Reading QVAPPC.CFG: the entries a node takes from it, the lines it refuses with
// their line number, and the rule for fully qualified LU names.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "appc/node_config.h"

using namespace qv::appc;

namespace {

// Lower-case names such as neta.wks1 and #batch are taken and stored in upper case, comment lines,
// blank lines and leading spaces are skipped, and partners are keyed by their LU name.
TEST(AppcNodeConfig, TakesEveryKindOfEntry) {
    const NodeConfigRead read = parseNodeConfig(
        "# this workstation\n"
        "local neta.wks1\n"
        "\n"
        "listen 0.0.0.0 7001\n"
        "partner NETA.WKS2 192.168.1.20 6250\n"
        "  partner NETB.HOST ::1 6251\n"
        "mode #INTER\n"
        "mode #batch\n"
        "tp QUORVANE\n");
    ASSERT_TRUE(read.status.ok()) << read.status.message;
    const NodeConfig& c = read.config;
    EXPECT_EQ(c.localLu, "NETA.WKS1");
    EXPECT_EQ(c.listenHost, "0.0.0.0");
    EXPECT_EQ(c.listenPort, 7001);
    ASSERT_EQ(c.partners.size(), 2u);
    EXPECT_EQ(c.partners.at("NETA.WKS2").host, "192.168.1.20");
    EXPECT_EQ(c.partners.at("NETA.WKS2").port, 6250);
    EXPECT_EQ(c.partners.at("NETB.HOST").host, "::1");
    // Modes and programs are sets, so a name given twice is kept once.
    EXPECT_EQ(c.modes, (std::set<std::string>{"#INTER", "#BATCH"}));
    EXPECT_EQ(c.programs, (std::set<std::string>{"QUORVANE"}));
}

TEST(AppcNodeConfig, DefaultsListenOnLoopbackPort6250) {
    const NodeConfigRead read = parseNodeConfig("local NETA.WKS1\n");
    ASSERT_TRUE(read.status.ok());
    EXPECT_EQ(read.config.listenHost, "127.0.0.1");
    EXPECT_EQ(read.config.listenPort, 6250);
}

// A message starts with "line N:", counting from 1, and only the shown part has to occur in it; a
// missing local line is found only after every line has been read, so its message has no line
// number.
TEST(AppcNodeConfig, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"local NETA.WKS1\npartner NETA 127.0.0.1 6250\n", "line 2: \"NETA\" is not a fully qualified LU name"},
        {"local NETA.WKS1\npartner NETA.B 127.0.0.1 0\n", "line 2: \"0\" is not a port"},
        {"local NETA.WKS1\npartner NETA.B 127.0.0.1 70000\n", "line 2: \"70000\" is not a port"},
        {"local NETA.WKS1\nlisten 127.0.0.1 http\n", "line 2: \"http\" is not a port"},
        {"local NETA.WKS1\nmode #INTERACT\n", "line 2: the mode name \"#INTERACT\" is longer than 8 characters"},
        {"local NETA.WKS1\ntp " "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
         "line 2: the program name"},
        {"local NETA.WKS1\ncolour blue\n", "line 2: expected"},
        {"local A.B.C\n", "line 1: \"A.B.C\" is not a fully qualified LU name"},
        {"mode #INTER\n", "no \"local LU\" line"},
    };
    for (const Case& c : cases) {
        const NodeConfigRead read = parseNodeConfig(c.text);
        EXPECT_FALSE(read.status.ok()) << c.text;
        EXPECT_NE(read.status.message.find(c.message), std::string::npos) << read.status.message;
    }
}

// A name is accepted only as two parts joined by exactly one period, each part 1 to 8 upper-case
// characters, with $, # and @ allowed; a part starting with a digit (NETA.1LU), a 9-character
// part, lower case and a space are all refused.
TEST(AppcNodeConfig, QualifiedLuNamesHaveOnePeriodAndShortParts) {
    struct Case {
        const char* name;
        bool qualified;
    };
    const Case cases[] = {
        {"NETA.WKS1", true},  {"NETA.LU1", true},      {"A.B", true},         {"ABCDEFGH.ABCDEFGH", true},
        {"$NET.#LU@", true},  {"NETA", false},         {".WKS1", false},      {"NETA.", false},
        {"A.B.C", false},     {"ABCDEFGHI.A", false},  {"NETA.1LU", false},   {"neta.wks1", false},
        {"NET A.B", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isQualifiedLuName(c.name), c.qualified) << c.name;
}

TEST(AppcNodeConfig, IsReadFromTheQuorvaneConfigFolder) {
    // The folder comes from the XDG_CONFIG_HOME of the test's environment.
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/quorvane";
    EXPECT_EQ(nodeConfigPath(), folder + "/QVAPPC.CFG");
    std::filesystem::create_directories(folder);
    // The temporary stream is flushed and closed at the end of this statement, before
    // loadNodeConfig reads the file.
    std::ofstream(folder + "/QVAPPC.CFG") << "local NETA.FROMFILE\n";
    const NodeConfigRead read = loadNodeConfig();
    ASSERT_TRUE(read.status.ok()) << read.status.message;
    EXPECT_EQ(read.config.localLu, "NETA.FROMFILE");
    std::filesystem::remove(folder + "/QVAPPC.CFG");
    // A missing file is reported through the status code ENOENT, not as a parse error.
    EXPECT_EQ(loadNodeConfig().status.code, ENOENT);
}

}  // namespace
