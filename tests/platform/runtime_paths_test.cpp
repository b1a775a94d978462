// The runtime directory's choice and checks, and the mapping of object names to paths.
#include "platform/runtime_paths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "test_dirs.h"

namespace qv {
namespace {

// Sets (or, with nullopt, removes) an environment variable for one test.
class ScopedEnv {
public:
    // The earlier value is read before anything changes so the destructor can restore it; a
    // variable that was unset before is unset again.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, not a copy, so the name must outlive the object; the tests pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Uses lstat so a symlink's own mode is reported, not its target's. A failed call counts as a test
// failure, and the zeroed struct then gives mode 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(0, lstat(path.c_str(), &info)) << path;
    return info.st_mode & 07777;
}

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

TEST(RuntimePaths, MapsObjectNamesUnderTheRuntimeDirectory) {
    // Mapped paths are expected under the directory named by QUORVANE_RUNTIME_DIR.
    const std::string runtime = std::getenv("QUORVANE_RUNTIME_DIR");
    // Backslashes become slashes and each component is uppercased, so "\pipe\quorvane\Server" maps
    // to "/PIPE/QUORVANE/SERVER"; dots and spaces inside a component stay as they are.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"\\PIPE\\A\\B", "/PIPE/A/B"},
        {"\\SHAREMEM\\QUORVANE", "/SHAREMEM/QUORVANE"},
        {"\\SEM32\\PIPE\\X", "/SEM32/PIPE/X"},
        {"\\pipe\\quorvane\\Server", "/PIPE/QUORVANE/SERVER"},
        {"\\PIPE\\P0000305\\WINEDIT\\F123456.789", "/PIPE/P0000305/WINEDIT/F123456.789"},
        {"\\PIPE\\P0000305\\WINEDIT\\F 131.072", "/PIPE/P0000305/WINEDIT/F 131.072"},
    };
    for (const auto& c : cases) {
        const PathResult mapped = mapObjectName(c.name, true);
        ASSERT_TRUE(mapped.status.ok()) << c.name << ": " << mapped.status.message;
        EXPECT_EQ(runtime + c.path, mapped.path) << c.name;
        // The parent is everything before the last slash; each parent created for a mapped name
        // must have mode 0700.
        const std::string parent = mapped.path.substr(0, mapped.path.rfind('/'));
        EXPECT_EQ(0700u, modeOf(parent)) << parent;
        // Passing true creates the parent directories but never the object itself.
        EXPECT_FALSE(exists(mapped.path)) << "only the parents are created";
    }
}

// Empty names, a lone root, no leading backslash, an empty component, a trailing backslash, "." or
// ".." components and a slash inside a component all give EINVAL; a leading double backslash names
// a remote server and gives EREMOTE. Each refusal carries a message and an empty path.
TEST(RuntimePaths, RefusesNamesThatCouldLeaveTheRuntimeDirectory) {
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"", EINVAL},
        {"\\", EINVAL},
        {"PIPE\\A", EINVAL},
        {"\\PIPE\\\\A", EINVAL},
        {"\\PIPE\\A\\", EINVAL},
        {"\\PIPE\\..\\..\\ESCAPED", EINVAL},
        {"\\PIPE\\.\\A", EINVAL},
        {"\\PIPE\\A/../../ESCAPED", EINVAL},
        {"\\\\SERVER\\PIPE\\QUORVANE\\SERVER", EREMOTE},
    };
    const std::string runtime = std::getenv("QUORVANE_RUNTIME_DIR");
    for (const auto& c : cases) {
        const PathResult mapped = mapObjectName(c.name, true);
        EXPECT_EQ(c.code, mapped.status.code) << c.name;
        EXPECT_FALSE(mapped.status.message.empty()) << c.name;
        EXPECT_TRUE(mapped.path.empty()) << c.name;
    }
    // The ".." case must not have created anything one level above the runtime directory.
    EXPECT_FALSE(exists(runtime + "/../ESCAPED"));
    EXPECT_TRUE(isRemoteObjectName("\\\\SERVER\\PIPE\\X"));
    EXPECT_FALSE(isRemoteObjectName("\\PIPE\\X"));
}

TEST(RuntimePaths, CreatesParentsOnlyWhenAsked) {
    // With false the path is computed but its parent directories are not created.
    const PathResult plain = mapObjectName("\\PIPE\\NOT\\MADE", false);
    ASSERT_TRUE(plain.status.ok()) << plain.status.message;
    EXPECT_FALSE(exists(plain.path.substr(0, plain.path.rfind('/'))));
}

// With QUORVANE_RUNTIME_DIR unset, the directory becomes "quorvane" under XDG_RUNTIME_DIR and is
// created with mode 0700. Both ScopedEnv objects restore their variables when the test ends.
TEST(RuntimePaths, FallsBackToTheDesktopRuntimeDirectory) {
    const std::string xdg = qvtest::makeScratchDir("xdg");
    ScopedEnv own("QUORVANE_RUNTIME_DIR", std::nullopt);
    ScopedEnv desktop("XDG_RUNTIME_DIR", xdg);
    const PathResult runtime = runtimeDirectory();
    ASSERT_TRUE(runtime.status.ok()) << runtime.status.message;
    EXPECT_EQ(xdg + "/quorvane", runtime.path);
    EXPECT_EQ(0700u, modeOf(runtime.path));
}

TEST(RuntimePaths, RefusesDirectoriesOthersCouldUse) {
    const std::string scratch = qvtest::makeScratchDir("unsafe");
    const std::string widelyOpen = scratch + "/open";
    // Created with 0700 and then changed with chmod, so the umask cannot narrow the 0755 mode this
    // case needs.
    ASSERT_EQ(0, mkdir(widelyOpen.c_str(), 0700));
    ASSERT_EQ(0, chmod(widelyOpen.c_str(), 0755));
    const std::string link = scratch + "/link";
    const std::string target = scratch + "/target";
    ASSERT_EQ(0, mkdir(target.c_str(), 0700));
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    const std::string file = scratch + "/file";
    // creat's descriptor is closed at once; only the file's existence matters here.
    ASSERT_EQ(0, close(creat(file.c_str(), 0600)));

    const struct {
        std::string dir;
        int code;
    } cases[] = {{widelyOpen, EPERM}, {link, ENOTDIR}, {file, ENOTDIR}};
    for (const auto& c : cases) {
        ScopedEnv own("QUORVANE_RUNTIME_DIR", c.dir);
        const PathResult runtime = runtimeDirectory();
        EXPECT_EQ(c.code, runtime.status.code) << c.dir;
        EXPECT_FALSE(runtime.status.message.empty());
        // While the runtime directory is refused, mapping any name fails as well.
        EXPECT_FALSE(mapObjectName("\\PIPE\\X", true).status.ok()) << c.dir;
    }
}

TEST(RuntimePaths, RefusesADirectoryOfAnotherUser) {
    const std::string foreign = qvtest::makeScratchDir("foreign");
    // Giving the directory to another user id needs privileges; without them the test is skipped,
    // not failed.
    if (chown(foreign.c_str(), getuid() + 1, getgid()) != 0) GTEST_SKIP() << "changing the owner needs root";
    ScopedEnv own("QUORVANE_RUNTIME_DIR", foreign);
    EXPECT_EQ(EPERM, runtimeDirectory().status.code);
}

}  // namespace
}  // namespace qv
