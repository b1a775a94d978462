// What every fuzz target offers and may use. A target defines LLVMFuzzerTestOneInput
// (and LLVMFuzzerInitialize when it needs set-up); libFuzzer or the replay main calls
// them. A target calls abort() when an input breaks a rule that the reader promises,
// so that the input is kept as a finding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unique_fd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qvfuzz {

// Points the runtime and config directories at a fresh private folder, removed when
// the process ends normally (a crash leaves it for the report).
void useScratchDirectories();

// A file in memory holding `bytes`, its offset at the start; invalid when none could be made.
qv::UniqueFd memoryFile(const uint8_t* bytes, size_t size);

// The path by which the process opens its descriptor `fd` again.
std::string descriptorPath(int fd);

// Ends the process with `what` on standard error: the input broke a promised rule.
[[noreturn]] void fail(const char* what);

}  // namespace qvfuzz
