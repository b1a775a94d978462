// The menu-state table for none, some and all services running.
#include <gtest/gtest.h>

#include "agent/menu_state.h"

namespace qv {
namespace {

TEST(MenuState, TableForNoneSomeAndAllServicesRunning) {
    // Availability holds tcpip then appc: in the table, the first field drives TCP/IP's enable
    // entry and the second drives APPC's.
    const Availability linux{true, false};
    const Availability everything{true, true};
    // Example: with only npipe running on linux, npipe cannot be configured or enabled but can be
    // disabled. TCP/IP can be configured and enabled, APPC can only be configured, and both "all"
    // entries are on.
    const struct {
        RunningServices running;
        Availability available;
        MenuState expected;
    } cases[] = {
        // configure/enable/disable for npipe, tcpip, appc; disable all running; enable all configured
        {{false, false, false}, linux, {true, true, false, true, true, false, true, false, false, false, true}},
        {{false, false, false}, everything, {true, true, false, true, true, false, true, true, false, false, true}},
        {{true, false, false}, linux, {false, false, true, true, true, false, true, false, false, true, true}},
        {{false, true, false}, everything, {true, true, false, false, false, true, true, true, false, true, true}},
        {{true, true, false}, linux, {false, false, true, false, false, true, true, false, false, true, true}},
        {{true, true, true}, everything, {false, false, true, false, false, true, false, false, true, true, false}},
        {{false, false, false}, Availability{false, false}, {true, true, false, true, false, false, true, false, false, false, true}},
    };
    for (const auto& c : cases) {
        // The streamed flags name the failing case.
        EXPECT_EQ(computeMenuState(c.running, c.available), c.expected)
            << c.running.npipe << c.running.tcpip << c.running.appc << " available " << c.available.tcpip << c.available.appc;
    }
}

}  // namespace
}  // namespace qv
