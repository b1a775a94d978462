// Status: the small result record every platform call returns: ok, or an errno-style
// code with a one-line description a user can read.
#pragma once
#include <string>

namespace qv {

struct Status {
    int code = 0;         // 0 = success; otherwise an errno value or a module's own code
    std::string message;  // empty on success

    bool ok() const { return code == 0; }
    static Status success() { return {}; }
    static Status failure(int code, std::string message) { return {code, std::move(message)}; }
    // A failure carrying errno's value and its text after `what`.
    static Status fromErrno(const std::string& what);
};

}  // namespace qv
