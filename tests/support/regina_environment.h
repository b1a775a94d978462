// Test helper for tests that run REXX programs under `regina` with libqvrexx.so: the
// interpreter's path and the environment that lets it load the package.
#pragma once
#include <map>
#include <string>

namespace qvtest {

// The `regina` program found when the build was configured.
std::string reginaProgram();

// LD_LIBRARY_PATH to the built programs' folder; in sanitizer builds also the
// sanitizer runtimes preloaded into the unsanitized interpreter, with the options
// that let them run there.
std::map<std::string, std::string> reginaEnvironment();

}  // namespace qvtest
