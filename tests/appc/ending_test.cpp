// How waits and the node end: an accept or a receive ends as soon as its end descriptor
// is raised (raised before the call as well as during it), the node lets an ended
// accept take no allocate, the partner of an ended receive sees an abnormal end; and
// the node gives up its pipe at SIGTERM and SIGINT, leaving neither socket nor lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <sys/eventfd.h>

#include "appc/conversations.h"
#include "appc/return_codes.h"
#include "platform/unique_fd.h"
#include "test_node.h"
#include "test_waits.h"

using namespace qv::appc;

namespace {

constexpr int WAIT_LIMIT_MS = 5000;
// An ended wait returns well within this.
constexpr auto ENDS_WITHIN = std::chrono::milliseconds(1000);
const uint8_t BLANK_DESTINATION[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

const uint8_t* text(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

int32_t allocate(Conversations& table, ConversationId id, const std::string& lu, const std::string& tp) {
    EXPECT_EQ(table.initialize(id, BLANK_DESTINATION), CM_OK);
    EXPECT_EQ(table.setPartnerLu(id, text(lu), int32_t(lu.size())), CM_OK);
    EXPECT_EQ(table.setTpName(id, text(tp), int32_t(tp.size())), CM_OK);
    return table.allocate(id);
}

void raise(const qv::UniqueFd& end) { eventfd_write(end.get(), 1); }

class AppcWaitEnd : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(node.start(qvtest::nodeConfig("NETA.NODE")));
        server = std::make_unique<Conversations>(node.socketPath(), WAIT_LIMIT_MS);
        client = std::make_unique<Conversations>(node.socketPath(), WAIT_LIMIT_MS);
        ASSERT_EQ(server->defineTp("SERVER"), CM_OK);
        ASSERT_TRUE(end);
    }

    qvtest::TestNode node;
    std::unique_ptr<Conversations> server;
    std::unique_ptr<Conversations> client;
    qv::UniqueFd end{eventfd(0, EFD_CLOEXEC)};
};

TEST_F(AppcWaitEnd, AnAcceptEndsWhenItsEndIsRaisedBeforeOrDuringTheWaitAndTakesNoLaterAllocate) {
    for (const bool raisedBefore : {true, false}) {
        qv::UniqueFd ending(eventfd(0, EFD_CLOEXEC));
        if (raisedBefore) raise(ending);
        uint8_t given[8] = {};
        const auto started = std::chrono::steady_clock::now();
        std::future<int32_t> accepted =
            std::async(std::launch::async, [&] { return server->accept(given, "SERVER", ending.get()); });
        if (!raisedBefore) {
            EXPECT_EQ(accepted.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "it waits";
            raise(ending);
        }
        ASSERT_EQ(accepted.wait_for(ENDS_WITHIN), std::future_status::ready) << "raised before: " << raisedBefore;
        EXPECT_EQ(accepted.get(), CM_PRODUCT_SPECIFIC_ERROR);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300) + ENDS_WITHIN);

        // The next allocate goes to the next accept, not to the one that ended.
        uint8_t sender[8] = {};
        uint8_t receiver[8] = {};
        ASSERT_EQ(allocate(*client, sender, "NETA.NODE", "SERVER"), CM_OK);
        ASSERT_EQ(server->accept(receiver, "SERVER", end.get()), CM_OK);
        const uint8_t record[] = {1, 2, 3};
        ASSERT_EQ(client->send(sender, record, 3), CM_OK);
        uint8_t got[8] = {};
        const ReceiveOutcome received = server->receive(receiver, got, sizeof got, end.get());
        EXPECT_EQ(received.code, CM_OK);
        EXPECT_EQ(received.receivedLength, 3);
        EXPECT_EQ(client->deallocate(sender), CM_OK);
        EXPECT_EQ(server->receive(receiver, got, sizeof got).code, CM_DEALLOCATED_NORMAL);
    }
}

TEST_F(AppcWaitEnd, AReceiveEndsItsConversationWhenItsEndIsRaisedAndThePartnerSeesAnAbnormalEnd) {
    uint8_t sender[8] = {};
    uint8_t receiver[8] = {};
    ASSERT_EQ(allocate(*client, sender, "NETA.NODE", "SERVER"), CM_OK);
    ASSERT_EQ(server->accept(receiver, "SERVER"), CM_OK);
    uint8_t buffer[32] = {};
    std::future<ReceiveOutcome> waiting =
        std::async(std::launch::async, [&] { return server->receive(receiver, buffer, sizeof buffer, end.get()); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "it waits";
    raise(end);
    ASSERT_EQ(waiting.wait_for(ENDS_WITHIN), std::future_status::ready);
    EXPECT_EQ(waiting.get().code, CM_PRODUCT_SPECIFIC_ERROR);
    EXPECT_EQ(server->receive(receiver, buffer, sizeof buffer).code, CM_PROGRAM_PARAMETER_CHECK) << "it has ended";

    // The sender learns of it with a send, once its node has passed the news on.
    const uint8_t record[] = {7};
    int32_t sent = CM_OK;
    EXPECT_TRUE(qvtest::eventually([&] { return (sent = client->send(sender, record, 1)) != CM_OK; }, WAIT_LIMIT_MS));
    EXPECT_EQ(sent, CM_DEALLOCATED_ABEND);
}

TEST(AppcNodeEnd, SigtermAndSigintRemoveTheNodesSocketAndItsLock) {
    for (const int signal : {SIGTERM, SIGINT}) {
        qvtest::TestNode node;
        ASSERT_TRUE(node.start(qvtest::nodeConfig("NETA.NODE")));
        const std::string socket = node.socketPath();
        const std::string lock = socket + ".lock";
        ASSERT_TRUE(std::filesystem::exists(socket));
        ASSERT_TRUE(std::filesystem::exists(lock));
        Conversations program(socket, WAIT_LIMIT_MS);
        ASSERT_EQ(program.defineTp("HELD"), CM_OK) << "a program is connected when the node ends";

        EXPECT_EQ(node.process().stop(signal), 0) << "signal " << signal;
        EXPECT_FALSE(std::filesystem::exists(socket)) << "signal " << signal;
        EXPECT_FALSE(std::filesystem::exists(lock)) << "signal " << signal;
        EXPECT_FALSE(program.nodeAnswers());
    }
}

}  // namespace
