// The installed system, with nothing of the build in reach. Each test installs this build
// with `cmake --install` and DESTDIR into a scratch root, then:
//  - runs the installed example edit_file.rexx under regina, which loads libqvrexx.so
//    from the installed library folder and hands a file to the agent, started through
//    its link in the installed bin folder (offscreen); the agent starts the installed
//    qvconn, which starts the installed qvedit, and the programs load the installed
//    picture library. Every process's executable, mapped files, environment and working
//    folder lie outside the build and source trees;
//  - reads the desktop entries, icons, man pages and user unit as the desktop, man(1)
//    and systemd find them, and finds the REXX reference of the help as a page of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent_on_desktop.h"
#include "shared/byte_order.h"
#include "system_probes.h"
#include "test_dirs.h"
#include "test_files.h"
#include "test_waits.h"

namespace {

namespace fs = std::filesystem;
using qvtest::START_WAIT_MS;
using qvtest::STEP_WAIT_MS;

constexpr int INSTALL_WAIT_MS = 120000;
constexpr const char* TREES[] = {QV_BUILD_TREE, QV_SOURCE_TREE};

bool insideTree(const std::string& path) {
    for (const std::string tree : TREES)
        if (path == tree || path.rfind(tree + "/", 0) == 0) return true;
    return false;
}

std::string procFile(pid_t pid, const char* name) { return "/proc/" + std::to_string(pid) + "/" + name; }

std::string linkTarget(const std::string& link) {
    std::error_code failed;
    return fs::read_symlink(link, failed).string();
}

// The files the process has mapped (its executable, libraries and plug-ins).
std::vector<std::string> mappedFiles(pid_t pid) {
    std::vector<std::string> files;
    std::ifstream maps(procFile(pid, "maps"));
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path != std::string::npos) files.push_back(line.substr(path));
    }
    return files;
}

// What of the process leads into the build or source tree; "" when nothing does.
std::string reachIntoTrees(pid_t pid) {
    for (const char* link : {"exe", "cwd"}) {
        const std::string target = linkTarget(procFile(pid, link));
        if (target.empty() || insideTree(target)) return std::string(link) + " " + target;
    }
    for (const std::string& file : mappedFiles(pid))
        if (insideTree(file)) return "maps " + file;
    std::istringstream environment(qvtest::readFileBytes(procFile(pid, "environ")));
    for (std::string entry; std::getline(environment, entry, '\0');) {
        for (const std::string tree : TREES)
            if (entry.find(tree) != std::string::npos) return "environment " + entry;
    }
    return {};
}

bool maps(pid_t pid, const std::string& file) {
    for (const std::string& mapped : mappedFiles(pid))
        if (mapped == file) return true;
    return false;
}

// The only child of `parent`, waited for; -1 when there is none or more than one.
pid_t onlyChild(pid_t parent) {
    std::vector<pid_t> children;
    qvtest::eventually([&] { return (children = qvtest::childProcesses(parent)).size() == 1; }, START_WAIT_MS);
    return children.size() == 1 ? children[0] : -1;
}

// The value of `key` in a desktop entry or unit file ("Key=value" lines).
std::string valueOf(const std::string& text, const std::string& key) {
    for (const std::string& line : qvtest::linesOf(text))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

// Width and height from a PNG file's IHDR chunk; 0 and 0 when it is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    static const std::string SIGNATURE("\x89PNG\r\n\x1A\n", 8);
    if (bytes.size() < 24 || bytes.compare(0, 8, SIGNATURE) != 0 || bytes.compare(12, 4, "IHDR") != 0) return {0, 0};
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    return {qv::getU32Be(at + 16), qv::getU32Be(at + 20)};
}

// Drops the variables that this process inherited naming the build or source tree (the
// shell's PWD and OLDPWD where ctest was started, say), so that only what the
// test gives its children could lead them there.
void dropVariablesNamingTrees() {
    std::vector<std::string> names;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        for (const std::string tree : TREES) {
            if (variable.find(tree) != std::string::npos) {
                names.push_back(variable.substr(0, variable.find('=')));
                break;
            }
        }
    }
    for (const std::string& name : names) unsetenv(name.c_str());
}

class InstalledSystem : public testing::Test {
protected:
    void SetUp() override {
        root = qvtest::makeScratchDir("root");
        std::string output;
        ASSERT_EQ(qvtest::runCommand({QV_CMAKE, "--install", QV_BUILD_TREE}, INSTALL_WAIT_MS, &output, {{"DESTDIR", root}}), 0)
            << output;
        // The children start in a scratch folder, and find the programs in the installed
        // bin folder (QV_BIN_DIR, which they inherit, names it for the test helpers).
        fs::current_path(qvtest::makeScratchDir("work"));
        dropVariablesNamingTrees();
        setenv("QV_BIN_DIR", installed(QV_BINDIR).c_str(), 1);
        searchPath = installed(QV_BINDIR) + ":/usr/bin:/bin";
    }

    std::string installed(const std::string& path) const { return root + path; }

    std::string root;
    std::string searchPath;
};

TEST_F(InstalledSystem, AnInstalledExampleEditsAFileThroughTheInstalledAgentConnectionProgramAndEditor) {
    // LD_DEBUG makes the dynamic loader report each library it loads on the agent's
    // standard error, which its qvconn and qvedit share.
    qvtest::ChildProcess agent;
    ASSERT_TRUE(qvtest::startQvagent(agent, qvtest::pipeAgentConfig(), {{"PATH", searchPath}, {"LD_DEBUG", "files"}}))
        << agent.errors();
    EXPECT_EQ(linkTarget(procFile(agent.pid(), "exe")), installed(QV_PROGRAMDIR) + "/qvagent");

    const std::string file = qvtest::makeScratchDir("edit") + "/notes.txt";
    qvtest::writeFileBytes(file, "first\nsecond\n");
    qvtest::RexxProgram program;
    ASSERT_TRUE(program.start(installed(QV_EXAMPLESDIR) + "/edit_file.rexx", {file},
                              {{"LD_LIBRARY_PATH", installed(QV_LIBDIR)}, {"PATH", searchPath}}));
    const std::string where = fs::canonical(file).string() + " (file system ";
    ASSERT_TRUE(qvtest::eventually(
        [&] {
            for (const std::string& line : program.linesAfter("Editing "))
                if (line.rfind(where, 0) == 0) return true;
            return false;
        },
        START_WAIT_MS))
        << program.transcript() << agent.errors();
    EXPECT_TRUE(maps(program.process.pid(), installed(QV_LIBDIR) + "/libqvrexx.so"));

    const pid_t qvconn = onlyChild(agent.pid());
    ASSERT_GT(qvconn, 0) << "the agent started no qvconn";
    EXPECT_EQ(linkTarget(procFile(qvconn, "exe")), installed(QV_PROGRAMDIR) + "/qvconn");
    const pid_t qvedit = onlyChild(qvconn);
    ASSERT_GT(qvedit, 0) << "qvconn started no qvedit";
    EXPECT_EQ(linkTarget(procFile(qvedit, "exe")), installed(QV_PROGRAMDIR) + "/qvedit");
    EXPECT_TRUE(qvtest::eventually(
        [&] { return agent.errors().find("calling init: " + installed(QV_PROGRAMDIR) + "/libqvpics.so") != std::string::npos; },
        STEP_WAIT_MS))
        << "the installed picture library was not loaded";

    for (const pid_t pid : {agent.pid(), qvconn, qvedit, program.process.pid()})
        EXPECT_EQ(reachIntoTrees(pid), "") << "process " << pid;

    // The user closes the editor: the program hears of it and ends, its file unchanged.
    ASSERT_EQ(kill(qvedit, SIGTERM), 0);
    ASSERT_TRUE(program.waitToSay("The editor was closed after 0 save(s).", STEP_WAIT_MS)) << program.transcript();
    EXPECT_EQ(program.process.wait(STEP_WAIT_MS), 0) << program.transcript();
    EXPECT_EQ(qvtest::readFileBytes(file), "first\nsecond\n");
    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::childProcesses(agent.pid()).empty(); }, STEP_WAIT_MS))
        << "qvconn did not end with its connection";
    EXPECT_EQ(agent.stop(SIGTERM), 0);
}

TEST_F(InstalledSystem, DesktopEntriesIconsManPagesAndTheUserUnitLeadToTheInstalledPrograms) {
    for (const std::string program : {"qvagent", "qvedit"}) {
        const std::string entryPath = installed(QV_DATADIR) + "/applications/" + program + ".desktop";
        std::string report;
        EXPECT_EQ(qvtest::runCommand({"desktop-file-validate", entryPath}, STEP_WAIT_MS, &report), 0)
            << entryPath << " (desktop-file-validate comes with scripts/install-deps)\n" << report;
        const std::string entry = qvtest::readFileBytes(entryPath);
        const std::string exec = valueOf(entry, "Exec");
        const std::string command = exec.substr(0, exec.find(' '));
        EXPECT_EQ(command, std::string(QV_BINDIR) + "/" + program);
        EXPECT_EQ(fs::canonical(installed(command)).string(), installed(QV_PROGRAMDIR) + "/" + program);
        for (const uint32_t size : {16u, 48u, 256u}) {
            const std::string icon = installed(QV_DATADIR) + "/icons/hicolor/" + std::to_string(size) + "x" +
                                     std::to_string(size) + "/apps/" + valueOf(entry, "Icon") + ".png";
            EXPECT_EQ(pngSize(qvtest::readFileBytes(icon)), std::make_pair(size, size)) << icon;
        }
    }
    const std::string editorEntry = qvtest::readFileBytes(installed(QV_DATADIR) + "/applications/qvedit.desktop");
    EXPECT_EQ(valueOf(editorEntry, "MimeType"), "text/plain;");
    EXPECT_NE(valueOf(editorEntry, "Exec").find(" %f"), std::string::npos);

    for (const std::string program : {"qvagent", "qvconn", "qvedit", "qvappcd"}) {
        const std::string page = installed(QV_MANDIR) + "/man1/" + program + ".1.gz";
        std::string warnings;
        EXPECT_EQ(qvtest::runCommand({"sh", "-c", "zcat \"$0\" | groff -man -ww -z 2>&1", page}, STEP_WAIT_MS, &warnings), 0);
        EXPECT_EQ(warnings, "") << page;
    }

    const std::string unit = qvtest::readFileBytes(installed(QV_USERUNITDIR) + "/quorvane-agent.service");
    EXPECT_EQ(valueOf(unit, "ExecStart"), std::string(QV_BINDIR) + "/qvagent");
    EXPECT_EQ(fs::canonical(installed(valueOf(unit, "ExecStart"))).string(), installed(QV_PROGRAMDIR) + "/qvagent");
    EXPECT_EQ(valueOf(unit, "WantedBy"), "graphical-session.target");
}

// The programs carry the REXX reference in their help; a programmer also finds it as a
// page of its own beside the README (the help's test sees that it links only within itself).
TEST_F(InstalledSystem, TheRexxReferenceOfTheHelpIsInstalledBesideTheReadme) {
    const std::string page = qvtest::readFileBytes(installed(QV_DOCDIR) + "/rexx_reference.html");
    EXPECT_NE(page.find("<title>Quorvane REXX function reference</title>"), std::string::npos);
    EXPECT_EQ(page, qvtest::readFileBytes(std::string(QV_SOURCE_TREE) + "/help/rexx_reference.html"));
    EXPECT_EQ(qvtest::readFileBytes(installed(QV_DOCDIR) + "/help.css"),
              qvtest::readFileBytes(std::string(QV_SOURCE_TREE) + "/help/help.css"))
        << "the page's look beside it";
    EXPECT_TRUE(fs::exists(installed(QV_DOCDIR) + "/README.md"));
}

}  // namespace
