// The runtime directory and the mapping of OS/2 object names to paths inside it.
#include "runtime_paths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qv {

namespace {

// Takes the first one set of QUORVANE_RUNTIME_DIR, then XDG_RUNTIME_DIR plus /quorvane, then
// /tmp/quorvane-<uid>. For example, uid 1000 gets /tmp/quorvane-1000.
std::string chooseRuntimeDirectory() {
    const char* own = std::getenv("QUORVANE_RUNTIME_DIR");
    if (own != nullptr && *own != '\0') return own;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/quorvane";
    return "/tmp/quorvane-" + std::to_string(getuid());
}

// Creates `path` (mode 0700) unless it exists, then checks that it is a real
// directory of this user that nobody else can use.
Status makePrivateDirectory(const std::string& path) {
    // An existing path is only checked, never changed. lstat does not follow a symbolic link, so a
    // link in its place fails as not a directory.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Status::fromErrno("cannot create " + path);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return Status::fromErrno("cannot examine " + path);
    if (!S_ISDIR(info.st_mode)) return Status::failure(ENOTDIR, path + " is not a directory");
    if (info.st_uid != getuid()) return Status::failure(EPERM, path + " belongs to another user");
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return Status::failure(EPERM, path + " is open to other users (it must have mode 0700)");
    return Status::success();
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Splits "\A\B\C" into its parts, upper-cased (OS/2 names ignore case); refuses
// names that could leave the runtime directory or do not split cleanly.
Status splitObjectName(std::string_view os2Name, std::vector<std::string>& parts) {
    const std::string shown(os2Name);
    if (isRemoteObjectName(os2Name))
        return Status::failure(EREMOTE, "\"" + shown + "\" names another machine, which is not supported");
    if (os2Name.size() < 2 || os2Name[0] != '\\')
        return Status::failure(EINVAL, "\"" + shown + "\" is not an object name (it must begin with \\)");
    std::string part;
    for (size_t i = 1; i <= os2Name.size(); ++i) {
        if (i == os2Name.size() || os2Name[i] == '\\') {
            if (part.empty() || part == "." || part == "..")
                return Status::failure(EINVAL, "\"" + shown + "\" has an empty, \".\" or \"..\" part");
            parts.push_back(std::move(part));
            part.clear();
            continue;
        }
        const char c = os2Name[i];
        // A slash would add a path level and a NUL would cut the path short, so both are refused.
        if (c == '/' || c == '\0')
            return Status::failure(EINVAL, "\"" + shown + "\" contains a character not allowed in names");
        part.push_back(upperAscii(c));
    }
    return Status::success();
}

}  // namespace

PathResult runtimeDirectory() {
    PathResult result;
    result.path = chooseRuntimeDirectory();
    result.status = makePrivateDirectory(result.path);
    return result;
}

PathResult mapObjectName(std::string_view os2Name, bool createParents) {
    std::vector<std::string> parts;
    // The name is checked before the runtime directory is touched, so a bad name creates nothing.
    if (Status split = splitObjectName(os2Name, parts); !split.ok()) return {split, {}};
    PathResult result = runtimeDirectory();
    if (!result.status.ok()) return result;
    // Every part but the last is a folder, made private when createParents is set. The last part
    // is the object itself and is never created, so \PIPE\FOO gives <runtime>/PIPE/FOO with PIPE
    // made 0700.
    for (size_t i = 0; i < parts.size(); ++i) {
        result.path += "/" + parts[i];
        const bool isParent = i + 1 < parts.size();
        if (isParent && createParents) {
            if (Status made = makePrivateDirectory(result.path); !made.ok()) return {made, {}};
        }
    }
    return result;
}

// Two leading backslashes, as in \\SERVER\PIPE\X, name another machine.
bool isRemoteObjectName(std::string_view os2Name) { return os2Name.size() >= 2 && os2Name[0] == '\\' && os2Name[1] == '\\'; }

std::string userConfigFile(std::string_view name) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // XDG_CONFIG_HOME counts only when it is absolute; otherwise $HOME/.config is used. With no
    // HOME the path starts at /.config.
    if (configHome != nullptr && configHome[0] == '/') {
        base = configHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr ? home : "") + "/.config";
    }
    return base + "/quorvane/" + std::string(name);
}

}  // namespace qv
