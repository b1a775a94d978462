// Connection handle check; see handle_check.h.
#include "rexx/handle_check.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/unique_fd.h"
#include "rexx/call_result.h"

namespace qv::rexx {
namespace {

// The handle text as a number: leading blanks skipped, then decimal digits; no digits
// or an overflow give 0, which is never readable.
uintptr_t handleAddress(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    uintptr_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const uintptr_t digit = uintptr_t(text[at] - '0');
        if (value > (UINTPTR_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

// True when `size` bytes at `address` can be read. The bytes are handed to a pipe with
// the raw system call (no library wrapper looks at them); the kernel answers EFAULT
// for memory this process may not read.
bool isReadable(uintptr_t address, size_t size) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    const UniqueFd readEnd(ends[0]);
    const UniqueFd writeEnd(ends[1]);
    const long written = syscall(SYS_write, writeEnd.get(), reinterpret_cast<const void*>(address), size);
    return written == long(size);
}

}  // namespace

HandleCheck checkHandle(std::string_view handleText) {
    const uintptr_t address = handleAddress(handleText);
    if (ClientConnection* connection = findRegisteredConnection(address)) return {connection, {}};
    const bool readable = address != 0 && isReadable(address, CONNECTION_BLOCK_SIZE);
    return {nullptr, errorText("MEMORY", readable ? HANDLE_NOT_A_BLOCK : HANDLE_UNREADABLE)};
}

ClientConnection* connectionArgument(const RXSTRING* arguments, RXSTRING* result) {
    HandleCheck check = checkHandle(argumentText(arguments, 0));
    if (check.connection == nullptr) setResult(result, check.error);
    return check.connection;
}

}  // namespace qv::rexx
