// qvconn on a real X display, used as a person uses it: its window appears with the
// unopened title, takes the client's title, and the Connection menu's Close, chosen
// with the keyboard, sends MSG_CLOSE and ends it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "conn/attach.h"
#include "desktop_session.h"
#include "platform/named_pipe.h"
#include "qvconn_harness.h"
#include "shared/message_codes.h"
#include "test_dirs.h"

namespace qvtest {
namespace {

constexpr int WINDOW_WAIT_MS = 20000;

// Sets environment entries for the programs this test starts, and restores them.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::string>& entries) {
        for (const auto& [name, value] : entries) {
            const char* old = std::getenv(name.c_str());
            saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() {
        for (const Saved& entry : saved_) {
            if (entry.existed) {
                setenv(entry.name.c_str(), entry.value.c_str(), 1);
            } else {
                unsetenv(entry.name.c_str());
            }
        }
    }

private:
    struct Saved {
        std::string name;
        bool existed;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(QvconnDesktop, WindowShowsTheConnectionAndTheCloseCommandEndsIt) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.start()) << "Xvfb did not start";
    ScopedEnvironment environment(desktop.environment());
    AgentStandIn agent;
    ASSERT_TRUE(agent.start());
    const uint32_t offset = agent.createBlock(qv::KIND_NPIPE, qv::Service::NamedPipe);
    QvconnProcess qvconn;
    ASSERT_TRUE(qvconn.start(offset));
    ASSERT_TRUE(agent.waitReady(offset));
    EXPECT_FALSE(desktop.waitForWindow("^QVCONN: Unopened Connection$", WINDOW_WAIT_MS).empty());

    qv::UniqueFd fd = qv::openPipe(agent.block(offset).nameText());
    ASSERT_TRUE(fd.valid());
    ClientEnd client(std::move(fd), qv::Framing::NamedPipe);
    ASSERT_TRUE(client.send(qv::makeBareTextMessage(qv::MSG_OPEN, "Payroll run", 0)));
    const std::string window = desktop.waitForWindow("^QVCONN: Payroll run$", WINDOW_WAIT_MS);
    ASSERT_FALSE(window.empty());

    ASSERT_TRUE(desktop.press(window, "alt+c"));
    ASSERT_TRUE(desktop.press(window, "c"));
    std::vector<qv::Message> seen;
    EXPECT_TRUE(client.receiveUntil(qv::MSG_CLOSE, seen)) << "Close sent no MSG_CLOSE";
    EXPECT_EQ(qvconn.wait(EXIT_WAIT_MS), 0);
    EXPECT_EQ(agent.sessionCount(qv::Service::NamedPipe), 0);
}

}  // namespace
}  // namespace qvtest
