// The interpreter's path and environment for REXX tests; see regina_environment.h.
#include "regina_environment.h"

#include "test_dirs.h"

namespace qvtest {

std::string reginaProgram() { return QV_REGINA; }

std::map<std::string, std::string> reginaEnvironment() {
    std::map<std::string, std::string> env{{"LD_LIBRARY_PATH", binDir()}};
    const std::string preload = QV_REXX_PRELOAD;
    if (!preload.empty()) {
        env["LD_PRELOAD"] = preload;
        env["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
        env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1";
    }
    return env;
}

}  // namespace qvtest
