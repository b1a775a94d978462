// Gives every test of this executable its own empty runtime directory, so that the
// pipes and heaps one test leaves behind never meet another test, whatever the order.
#include <cstdlib>
#include <gtest/gtest.h>

#include "test_dirs.h"

namespace {

class FreshRuntimeDirectory : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        setenv("QUORVANE_RUNTIME_DIR", qvtest::makeScratchDir("runtime").c_str(), 1);
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshRuntimeDirectory);
    return true;
}();

}  // namespace
