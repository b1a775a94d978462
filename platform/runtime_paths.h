// The runtime directory and the mapping of OS/2-style object names to paths in it; and
// where the user's configuration files live.
//   <runtime> = $QUORVANE_RUNTIME_DIR, else $XDG_RUNTIME_DIR/quorvane, else /tmp/quorvane-<uid>
// It is created mode 0700 and refused unless it is a directory of this user that grants
// nothing to group or others.
//   "\PIPE\A\B"          -> <runtime>/PIPE/A/B
//   "\SHAREMEM\QUORVANE" -> <runtime>/SHAREMEM/QUORVANE
//   "\SEM32\PIPE\X"      -> <runtime>/SEM32/PIPE/X
// Parts are upper-cased, as OS/2 names ignore case. A remote name ("\\SERVER\PIPE\...",
// code EREMOTE) and names with empty, "." or ".." parts or a "/" (code EINVAL) are refused.
#pragma once
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv {

struct PathResult {
    Status status;
    std::string path;
};

// Resolves, creates (0700) and checks the runtime directory.
PathResult runtimeDirectory();

// Maps an OS/2 object name to its path under the runtime directory. With
// `createParents` the directories above the object are created (0700).
PathResult mapObjectName(std::string_view os2Name, bool createParents);

// True when the name starts with two backslashes (names a remote server).
bool isRemoteObjectName(std::string_view os2Name);

// A file of the user's configuration: "$XDG_CONFIG_HOME/quorvane/<name>" (an absolute
// $XDG_CONFIG_HOME only), else "$HOME/.config/quorvane/<name>".
std::string userConfigFile(std::string_view name);

}  // namespace qv
