// Where a program finds its node: the pipe name the node serves in the runtime
// directory (<runtime>/PIPE/QUORVANE/APPC).
#pragma once

namespace qv::appc {

inline constexpr const char* NODE_PIPE_NAME = "\\PIPE\\QUORVANE\\APPC";

}  // namespace qv::appc
