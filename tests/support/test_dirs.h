// Per-process scratch directories for tests: a fresh runtime directory and config
// directory are made before any test runs and removed when the process ends.
#pragma once
#include <string>

namespace qvtest {

// The temporary root made for this test process (holds runtime/ and config/).
const std::string& scratchRoot();

// Makes a new empty directory under the scratch root and returns its path.
std::string makeScratchDir(const std::string& stem);

// The folder that holds the built programs (qvconn, qvedit, ...).
std::string binDir();

}  // namespace qvtest
