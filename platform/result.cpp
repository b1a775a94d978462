// Status built from errno.
#include "result.h"

#include <cerrno>
#include <cstring>

namespace qv {

Status Status::fromErrno(const std::string& what) {
    // A failure never reads as success, even when the caller lost errno.
    const int code = errno != 0 ? errno : EIO;
    return failure(code, what + ": " + std::strerror(code));
}

}  // namespace qv
