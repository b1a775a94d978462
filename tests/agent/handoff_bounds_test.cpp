// No client holds up another: an idle named-pipe client neither keeps the service
// from the next one nor holds its place for ever, a client that never reads its
// replies is let go, and a slow reverse look-up stalls no TCP/IP hand-off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

#include "agent/pipe_listener.h"
#include "agent/tcpip_listener.h"
#include "handoff_fixture.h"

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;
using qvtest::eventually;

int millisecondsSince(Clock::time_point start) {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST_F(Handoff, AnIdleNamedPipeClientHoldsUpNobodyAndIsLetGoAfterTheRequestWait) {
    request(SVC_START_NPIPE);
    const Clock::time_point idleSince = Clock::now();
    UniqueFd idle = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(idle);
    // One more that has sent half a request and paused.
    UniqueFd halfway = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(halfway);
    std::vector<uint8_t> half = qvtest::handoffRequest(HANDOFF_PIPE_REQUEST);
    half.resize(8);
    ASSERT_TRUE(qvtest::writeBytes(halfway.get(), half));

    for (int client = 0; client < 2; ++client) {
        UniqueFd served = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
        ASSERT_TRUE(served);
        const Clock::time_point asked = Clock::now();
        ASSERT_TRUE(qvtest::writeBytes(served.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
        const Reply reply = readReply(served.get());
        EXPECT_EQ(reply.code, HANDOFF_PIPE_READY) << "client " << client;
        EXPECT_LT(millisecondsSince(asked), PIPE_REQUEST_WAIT_MS / 2) << "client " << client;
    }
    EXPECT_LT(millisecondsSince(idleSince), PIPE_REQUEST_WAIT_MS) << "both were served while the idle one waited";

    // The half request is judged by what came (its code asks for a connection), the
    // idle client is let go once the request wait has passed.
    EXPECT_EQ(readReply(halfway.get()).code, HANDOFF_PIPE_READY);
    EXPECT_TRUE(qvtest::peerClosesWithoutData(idle.get(), PIPE_REQUEST_WAIT_MS + WAIT_MS));
    EXPECT_GE(millisecondsSince(idleSince), PIPE_REQUEST_WAIT_MS);
    EXPECT_TRUE(services->running().npipe);
}

TEST_F(Handoff, ANamedPipeClientThatNeverReadsItsRepliesIsLetGo) {
    request(SVC_START_NPIPE);
    UniqueFd flooding = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(flooding);
    // With the heap full every request is answered at once with HANDOFF_PIPE_FAILED.
    std::vector<uint32_t> filler;
    while (std::optional<uint32_t> taken = runtime.heap().allocate(8)) filler.push_back(*taken);

    const std::vector<uint8_t> one = qvtest::handoffRequest(HANDOFF_PIPE_REQUEST);
    std::vector<uint8_t> many;
    for (int i = 0; i < 256; ++i) many.insert(many.end(), one.begin(), one.end());
    const Clock::time_point start = Clock::now();
    bool letGo = false;
    while (!letGo && millisecondsSince(start) < 60000) {
        const ssize_t n = send(flooding.get(), many.data(), many.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd watched{flooding.get(), POLLOUT, 0};
            poll(&watched, 1, 100);
        } else if (n < 0) {
            letGo = errno == EPIPE || errno == ECONNRESET;
        }
    }
    EXPECT_TRUE(letGo) << "still connected after " << millisecondsSince(start) << " ms";
    for (const uint32_t offset : filler) runtime.heap().free(offset);

    // The service goes on.
    UniqueFd next = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(next);
    ASSERT_TRUE(qvtest::writeBytes(next.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
    EXPECT_EQ(readReply(next.get()).code, HANDOFF_PIPE_READY);
}

// The first peer's look-up hangs far beyond the look-up's bound; every later one is quick.
class SlowFirstLookup : public Handoff {
protected:
    static constexpr int HANG_MS = 3 * PEER_LOOKUP_MS;
    PeerLookup peerLookup() const override {
        return [calls = calls](uint32_t) -> std::string {
            if (calls->fetch_add(1) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(HANG_MS));
                return "slow.example (127.0.0.1)";
            }
            return "quick.example (127.0.0.1)";
        };
    }
    // Shared with look-ups that may outlive the test.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
};

TEST_F(SlowFirstLookup, ASlowReverseLookUpStallsNoOtherHandOffAndEndsAtItsBound) {
    const uint16_t port = qvtest::freeTcpPort();
    startTcpip(port);
    const Clock::time_point firstAt = Clock::now();
    UniqueFd first = qvtest::connectTcpWithin(port, WAIT_MS);
    ASSERT_TRUE(first);
    ASSERT_TRUE(eventually([&] { return calls->load() == 1; }, WAIT_MS));

    UniqueFd second = qvtest::connectTcpWithin(port, WAIT_MS);
    ASSERT_TRUE(second);
    const Reply quick = readReply(second.get());
    ASSERT_EQ(quick.code, HANDOFF_TCPIP_READY);
    EXPECT_EQ(decodeBlock(quick.block.data()).nameText(), "quick.example (127.0.0.1)");
    EXPECT_LT(millisecondsSince(firstAt), PEER_LOOKUP_MS) << "the second hand-off waited for the first look-up";

    const Reply slow = readReply(first.get());
    ASSERT_EQ(slow.code, HANDOFF_TCPIP_READY);
    EXPECT_EQ(decodeBlock(slow.block.data()).nameText(), "127.0.0.1") << "a look-up past its bound names the address";
    EXPECT_GE(millisecondsSince(firstAt), PEER_LOOKUP_MS);
    EXPECT_LT(millisecondsSince(firstAt), HANG_MS);
}

}  // namespace
}  // namespace qv
