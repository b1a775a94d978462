// Conversations between programs on two nodes (qvappcd processes on loopback ports,
// standing for two machines): records arrive whole, the send right changes hands,
// bad requests get their return codes, and a lost partner node or program is reported
// to both sides. Every wait is bounded by the tables' wait limit.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include "appc/conversations.h"
#include "appc/return_codes.h"
#include "test_dirs.h"
#include "test_node.h"
#include "test_waits.h"

using namespace qv::appc;
using Bytes = std::vector<uint8_t>;

namespace {

// Passed as the wait limit to every Conversations table built in this file, in milliseconds, so a
// call that would wait forever fails the test instead of hanging it.
constexpr int WAIT_LIMIT_MS = 5000;
// Every initialize here gets eight blanks as its symbolic destination; the "named symbolic
// destination" case below shows a non-blank name is refused with CM_PROGRAM_PARAMETER_CHECK.
const uint8_t BLANK_DESTINATION[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// No copy is made, so the pointer lives only as long as s; a temporary such as text("x") stays
// alive until the enclosing call returns, which is all the calls here need.
const uint8_t* text(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The defaults reach the program QVTEST that SetUp defines on node B over mode #INTER; each
// failure case below changes exactly one of the three fields.
struct Allocation {
    std::string partnerLu = "NETA.WKSB";
    std::string tp = "QVTEST";
    std::string mode = "#INTER";
};

// Sets up and allocates a conversation; returns the allocate's return code.
int32_t allocate(Conversations& table, ConversationId id, const Allocation& a = {}) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. Every setter must succeed even in the cases meant to fail, so only
    // allocate's own return code carries the outcome.
    EXPECT_EQ(table.initialize(id, BLANK_DESTINATION), CM_OK);
    EXPECT_EQ(table.setPartnerLu(id, text(a.partnerLu), int32_t(a.partnerLu.size())), CM_OK);
    EXPECT_EQ(table.setTpName(id, text(a.tp), int32_t(a.tp.size())), CM_OK);
    EXPECT_EQ(table.setModeName(id, text(a.mode), int32_t(a.mode.size())), CM_OK);
    EXPECT_EQ(table.setConversationType(id, CM_MAPPED_CONVERSATION), CM_OK);
    EXPECT_EQ(table.setSendType(id, CM_SEND_AND_FLUSH), CM_OK);
    EXPECT_EQ(table.setReceiveType(id, CM_RECEIVE_AND_WAIT), CM_OK);
    EXPECT_EQ(table.setSyncLevel(id, CM_NONE), CM_OK);
    EXPECT_EQ(table.setDeallocateType(id, CM_DEALLOCATE_FLUSH), CM_OK);
    // When this fails, the id no longer names a conversation: a later send on it gets
    // CM_PROGRAM_PARAMETER_CHECK.
    return table.allocate(id);
}

Bytes pattern(size_t size) {
    Bytes bytes(size);
    // Byte i is (i * 7 + size) truncated to 8 bits, so size 4 gives 4, 11, 18, 25. Because the
    // size is mixed in, records of different lengths differ from their first byte, and a record
    // read in place of another does not compare equal.
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7 + size);
    return bytes;
}

class AppcTwoNodes : public testing::Test {
protected:
    // B starts first because A's directory needs B's port. NETA.DOWN points at closedPort, which
    // is declared before the nodes and so is built before SetUp runs.
    void SetUp() override {
        // B admits links from A's host; B never allocates to A, so the port is not used.
        ASSERT_TRUE(nodeB.start(qvtest::nodeConfig("NETA.WKSB", "partner NETA.WKSA 127.0.0.1 6250\n")));
        ASSERT_TRUE(nodeA.start(qvtest::nodeConfig(
            "NETA.WKSA", "partner NETA.WKSB 127.0.0.1 " + std::to_string(nodeB.port()) + "\npartner NETA.DOWN 127.0.0.1 " +
                             std::to_string(closedPort.port) + "\n")));
        // One table per node socket: onA plays the program on machine A, onB the program on
        // machine B.
        onA = std::make_unique<Conversations>(nodeA.socketPath(), WAIT_LIMIT_MS);
        onB = std::make_unique<Conversations>(nodeB.socketPath(), WAIT_LIMIT_MS);
        // Must come before any allocate, or node B answers CM_TPN_NOT_RECOGNIZED.
        ASSERT_EQ(onB->defineTp("QVTEST"), CM_OK);
    }

    // A conversation from a program on node A to the program QVTEST on node B.
    void connect() {
        ASSERT_EQ(allocate(*onA, sender), CM_OK);
        ASSERT_EQ(onB->accept(receiver, "QVTEST"), CM_OK);
    }

    qvtest::ClosedPort closedPort;
    qvtest::TestNode nodeA;
    qvtest::TestNode nodeB;
    std::unique_ptr<Conversations> onA;
    std::unique_ptr<Conversations> onB;
    // Filled by allocate and accept; zeroed here only so that each starts with a known value.
    uint8_t sender[8] = {};
    uint8_t receiver[8] = {};
};

TEST_F(AppcTwoNodes, EachSendArrivesAsOneRecordOfItsLength) {
    // Everything is sent before the partner accepts: the records wait for it.
    ASSERT_EQ(allocate(*onA, sender), CM_OK);
    // 0 shows an empty record still arrives as a record; 32767 is MAX_RECORD, the largest
    // accepted, as the 32768-byte case below is refused.
    const size_t sizes[] = {0, 1, 4096, 32767};
    for (size_t size : sizes) ASSERT_EQ(onA->send(sender, pattern(size).data(), int32_t(size)), CM_OK) << size;
    ASSERT_EQ(onA->deallocate(sender), CM_OK);
    ASSERT_EQ(onB->accept(receiver, "QVTEST"), CM_OK);
    for (size_t size : sizes) {
        // A buffer of MAX_RECORD bytes holds any record whole, so each receive must report
        // complete data.
        Bytes buffer(MAX_RECORD, 0xEE);
        const ReceiveOutcome got = onB->receive(receiver, buffer.data(), int32_t(MAX_RECORD));
        ASSERT_EQ(got.code, CM_OK) << size;
        EXPECT_EQ(got.dataReceived, CM_COMPLETE_DATA_RECEIVED) << size;
        ASSERT_EQ(got.receivedLength, int32_t(size));
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + long(size)), pattern(size));
    }
    uint8_t rest[16];
    // Once all four records are read, the sender's deallocate arrives as the next receive's return
    // code.
    EXPECT_EQ(onB->receive(receiver, rest, 16).code, CM_DEALLOCATED_NORMAL);
    EXPECT_EQ(onB->deallocate(receiver), CM_PROGRAM_PARAMETER_CHECK) << "a deallocated conversation is gone";
}

TEST_F(AppcTwoNodes, PrepareToReceiveHandsTheSendRightToThePartner) {
    connect();
    EXPECT_EQ(onB->partnerLuOf(receiver), "NETA.WKSA");
    ASSERT_EQ(onA->send(sender, text("ping"), 4), CM_OK);
    ASSERT_EQ(onA->prepareToReceive(sender), CM_OK);
    // After prepareToReceive, A is in receive state until the send right comes back.
    EXPECT_EQ(onA->send(sender, text("x"), 1), CM_PROGRAM_STATE_CHECK);

    uint8_t buffer[32];
    ReceiveOutcome got = onB->receive(receiver, buffer, 32);
    ASSERT_EQ(got.code, CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(got.receivedLength)), "ping");
    // The first receive gave B only the data; the send right comes on a separate receive, with no
    // data, so B may not send yet.
    EXPECT_EQ(onB->send(receiver, text("early"), 5), CM_PROGRAM_STATE_CHECK);
    got = onB->receive(receiver, buffer, 32);
    ASSERT_EQ(got.code, CM_OK);
    EXPECT_EQ(got.statusReceived, CM_SEND_RECEIVED);
    EXPECT_EQ(got.dataReceived, CM_NO_DATA_RECEIVED);

    ASSERT_EQ(onB->send(receiver, text("pong"), 4), CM_OK);
    // Deallocate flushes "pong" before the end, so A reads the record and then
    // CM_DEALLOCATED_NORMAL.
    ASSERT_EQ(onB->deallocate(receiver), CM_OK);
    got = onA->receive(sender, buffer, 32);
    ASSERT_EQ(got.code, CM_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(got.receivedLength)), "pong");
    EXPECT_EQ(onA->receive(sender, buffer, 32).code, CM_DEALLOCATED_NORMAL);
}

TEST_F(AppcTwoNodes, ARecordTakenInPiecesContinuesAtTheNextUnreadByte) {
    connect();
    const Bytes record = pattern(20);
    ASSERT_EQ(onA->send(sender, record.data(), 20), CM_OK);
    Bytes buffer(20);
    // 16 of the 20 bytes fit, so the record is reported incomplete.
    ReceiveOutcome got = onB->receive(receiver, buffer.data(), 16);
    ASSERT_EQ(got.code, CM_OK);
    EXPECT_EQ(got.dataReceived, CM_INCOMPLETE_DATA_RECEIVED);
    EXPECT_EQ(got.receivedLength, 16);
    // Asked for 16 again, but only the 4 unread bytes (16 to 19) remain, and the record is then
    // complete.
    got = onB->receive(receiver, buffer.data() + 16, 16);
    ASSERT_EQ(got.code, CM_OK);
    EXPECT_EQ(got.dataReceived, CM_COMPLETE_DATA_RECEIVED);
    EXPECT_EQ(got.receivedLength, 4);
    EXPECT_EQ(buffer, record);
}

TEST_F(AppcTwoNodes, AllocationsThatCannotBeMadeGetTheirReturnCodes) {
    struct Case {
        const char* what;
        Allocation allocation;
        int32_t expected;
    };
    const Case cases[] = {
        {"partner LU not in the directory", {"NETA.NOWHERE", "QVTEST", "#INTER"}, CM_PARAMETER_ERROR},
        {"program not defined at the partner", {"NETA.WKSB", "NOSUCHTP", "#INTER"}, CM_TPN_NOT_RECOGNIZED},
        {"mode not configured", {"NETA.WKSB", "QVTEST", "#BATCH"}, CM_PARAMETER_ERROR},
        {"partner node not running", {"NETA.DOWN", "QVTEST", "#INTER"}, CM_ALLOCATE_FAILURE_RETRY},
        {"program not defined at this node", {"NETA.WKSA", "QVTEST", "#INTER"}, CM_TPN_NOT_RECOGNIZED},
    };
    for (const Case& c : cases) {
        // Uninitialized on purpose: initialize inside allocate fills it.
        uint8_t id[8];
        // The last case allocates from A to A itself, where QVTEST is defined only on B.
        EXPECT_EQ(allocate(*onA, id, c.allocation), c.expected) << c.what;
        EXPECT_EQ(onA->send(id, text("x"), 1), CM_PROGRAM_PARAMETER_CHECK) << c.what << ": the conversation is gone";
    }
}

// A node that B's directory does not list reaches B's port but no program there.
TEST_F(AppcTwoNodes, ANodeOutsideThePartnerDirectoryIsRefused) {
    qvtest::TestNode stranger;
    // C knows B's address, but B's directory lists only NETA.WKSA.
    ASSERT_TRUE(stranger.start(qvtest::nodeConfig("NETA.WKSC", "partner NETA.WKSB 127.0.0.1 " + std::to_string(nodeB.port()) + "\n")));
    Conversations onC(stranger.socketPath(), WAIT_LIMIT_MS);
    uint8_t id[8];
    EXPECT_EQ(allocate(onC, id), CM_SECURITY_NOT_VALID);
    uint8_t accepted[8];
    // The refused stranger must not disturb B's link with A; id is reused, since the refused
    // allocate ended it.
    EXPECT_EQ(allocate(*onA, id), CM_OK) << "a partner still reaches B";
    EXPECT_EQ(onB->accept(accepted, "QVTEST"), CM_OK);
}

TEST_F(AppcTwoNodes, CallsOutOfStateOrWithBadArgumentsAreRefused) {
    connect();
    uint8_t fresh[8];
    // Initialized but never allocated, for the before-allocate cases and the setter checks.
    ASSERT_EQ(onA->initialize(fresh, BLANK_DESTINATION), CM_OK);
    uint8_t unknown[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t namedDestination[8] = {'S', 'I', 'D', 'E', ' ', ' ', ' ', ' '};
    uint8_t buffer[8];
    // One byte more than the largest record.
    const Bytes oversized(MAX_RECORD + 1, 0);
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    // After accept, B is in receive state and A holds the send right, so each of B's sending calls
    // is a state check. The small integers passed to the setters name the options each case
    // describes and are all refused.
    const Case cases[] = {
        {"send while receiving", [&] { return onB->send(receiver, text("x"), 1); }, CM_PROGRAM_STATE_CHECK},
        {"prepare to receive while receiving", [&] { return onB->prepareToReceive(receiver); }, CM_PROGRAM_STATE_CHECK},
        {"deallocate while receiving", [&] { return onB->deallocate(receiver); }, CM_PROGRAM_STATE_CHECK},
        {"flush while receiving", [&] { return onB->flush(receiver); }, CM_PROGRAM_STATE_CHECK},
        {"set partner after allocate", [&] { return onA->setPartnerLu(sender, text("NETA.X"), 6); }, CM_PROGRAM_STATE_CHECK},
        {"set mode after allocate", [&] { return onA->setModeName(sender, text("#INTER"), 6); }, CM_PROGRAM_STATE_CHECK},
        {"allocate twice", [&] { return onA->allocate(sender); }, CM_PROGRAM_STATE_CHECK},
        {"send before allocate", [&] { return onA->send(fresh, text("x"), 1); }, CM_PROGRAM_STATE_CHECK},
        {"receive before allocate", [&] { return onA->receive(fresh, buffer, 8).code; }, CM_PROGRAM_STATE_CHECK},
        {"allocate without partner", [&] { return onA->allocate(fresh); }, CM_PARAMETER_ERROR},
        {"record of 32768 bytes", [&] { return onA->send(sender, oversized.data(), int32_t(oversized.size())); }, CM_PROGRAM_PARAMETER_CHECK},
        {"negative send length", [&] { return onA->send(sender, text("x"), -1); }, CM_PROGRAM_PARAMETER_CHECK},
        {"negative receive length", [&] { return onB->receive(receiver, buffer, -1).code; }, CM_PROGRAM_PARAMETER_CHECK},
        {"unknown conversation", [&] { return onA->send(unknown, text("x"), 1); }, CM_PROGRAM_PARAMETER_CHECK},
        {"named symbolic destination", [&] { return onA->initialize(buffer, namedDestination); }, CM_PROGRAM_PARAMETER_CHECK},
        {"partner LU of 18 characters", [&] { return onA->setPartnerLu(fresh, text("NETABCDE.WKS12345"), 18); }, CM_PROGRAM_PARAMETER_CHECK},
        {"empty program name", [&] { return onA->setTpName(fresh, text("X"), 0); }, CM_PROGRAM_PARAMETER_CHECK},
        {"mode name of 9 characters", [&] { return onA->setModeName(fresh, text("#INTERACT"), 9); }, CM_PROGRAM_PARAMETER_CHECK},
        {"basic conversation", [&] { return onA->setConversationType(fresh, 0); }, CM_PROGRAM_PARAMETER_CHECK},
        {"send and confirm", [&] { return onA->setSendType(fresh, 2); }, CM_PROGRAM_PARAMETER_CHECK},
        {"receive immediate", [&] { return onA->setReceiveType(fresh, 1); }, CM_PROGRAM_PARAMETER_CHECK},
        {"synchronization level confirm", [&] { return onA->setSyncLevel(fresh, 1); }, CM_PROGRAM_PARAMETER_CHECK},
        {"deallocate with confirm", [&] { return onA->setDeallocateType(fresh, 2); }, CM_PROGRAM_PARAMETER_CHECK},
        {"accept for an undefined program", [&] { return onB->accept(buffer, "UNDEFINED"); }, CM_TPN_NOT_RECOGNIZED},
        {"delete an undefined program", [&] { return onB->deleteTp("UNDEFINED"); }, CM_TPN_NOT_RECOGNIZED},
    };
    // No case may change either conversation, which the next line checks by sending on the same
    // one.
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(onA->send(sender, text("still fine"), 10), CM_OK) << "refused calls leave the conversation as it was";
}

TEST_F(AppcTwoNodes, DeletedProgramsTakeNoMoreConversations) {
    // Deleting leaves B with no QVTEST, so the allocate is refused; defining it again restores
    // service.
    ASSERT_EQ(onB->deleteTp("QVTEST"), CM_OK);
    EXPECT_EQ(allocate(*onA, sender), CM_TPN_NOT_RECOGNIZED);
    ASSERT_EQ(onB->defineTp("QVTEST"), CM_OK);
    EXPECT_EQ(allocate(*onA, sender), CM_OK);
}

TEST_F(AppcTwoNodes, AllocatesWaitingForADeletedProgramAreDropped) {
    ASSERT_EQ(allocate(*onA, sender), CM_OK);
    // The allocate is still waiting for an accept when the program is deleted; the dropped
    // allocate reaches A as a resource failure on its next receive.
    ASSERT_EQ(onB->deleteTp("QVTEST"), CM_OK);
    uint8_t buffer[8];
    EXPECT_EQ(onA->receive(sender, buffer, 8).code, CM_RESOURCE_FAILURE_NO_RETRY);
}

TEST_F(AppcTwoNodes, DefinitionsEndWithTheProgramThatMadeThem) {
    // Destroying B's table without deleteTp; node B must forget QVTEST on its own.
    onB.reset();
    // Retried because the node may see the table go only after a while; each try allocates a new
    // id.
    const bool forgotten = qvtest::eventually([&] {
        uint8_t id[8];
        return allocate(*onA, id) == CM_TPN_NOT_RECOGNIZED;
    });
    EXPECT_TRUE(forgotten);
}

TEST_F(AppcTwoNodes, AKilledPartnerNodeIsAResourceFailureOnBothSides) {
    connect();
    ASSERT_EQ(onA->send(sender, text("before"), 6), CM_OK);
    uint8_t buffer[16];
    // Both sides have exchanged a record, so the conversation is running on both nodes before B
    // dies.
    ASSERT_EQ(onB->receive(receiver, buffer, 16).code, CM_OK);
    nodeB.kill();
    EXPECT_EQ(onA->receive(sender, buffer, 16).code, CM_RESOURCE_FAILURE_NO_RETRY) << "the side whose partner node died";
    EXPECT_EQ(onB->receive(receiver, buffer, 16).code, CM_RESOURCE_FAILURE_NO_RETRY) << "the side whose own node died";
    EXPECT_EQ(onA->send(sender, text("x"), 1), CM_PROGRAM_PARAMETER_CHECK) << "the failed conversation is gone";
}

TEST_F(AppcTwoNodes, ASendAfterThePartnerNodeDiedReportsTheFailure) {
    connect();
    nodeB.kill();
    // Retried because A's node may take a while to notice B died, and sends before that can still
    // return CM_OK.
    const bool reported = qvtest::eventually([&] { return onA->send(sender, text("x"), 1) == CM_RESOURCE_FAILURE_NO_RETRY; });
    EXPECT_TRUE(reported);
}

TEST_F(AppcTwoNodes, APartnerProgramThatEndsWithoutDeallocatingIsAnAbend) {
    connect();
    // A hands over the send right, so B owns the next move and ends without deallocating.
    ASSERT_EQ(onA->prepareToReceive(sender), CM_OK);
    onB.reset();
    uint8_t buffer[16];
    EXPECT_EQ(onA->receive(sender, buffer, 16).code, CM_DEALLOCATED_ABEND);
}

TEST(AppcNode, WithoutANodeCallsThatNeedItAnswerProductSpecificError) {
    // A path under a fresh scratch directory, where no node listens.
    Conversations table(qvtest::makeScratchDir("no-node") + "/PIPE/QUORVANE/APPC", WAIT_LIMIT_MS);
    uint8_t id[8];
    // The setters inside allocate still answer CM_OK without a node; only allocate, accept and
    // defineTp report CM_PRODUCT_SPECIFIC_ERROR.
    EXPECT_EQ(allocate(table, id), CM_PRODUCT_SPECIFIC_ERROR);
    EXPECT_EQ(table.accept(id, "QVTEST"), CM_PRODUCT_SPECIFIC_ERROR);
    EXPECT_EQ(table.defineTp("QVTEST"), CM_PRODUCT_SPECIFIC_ERROR);
}

// A program that outlives its node defines and deletes at the node started after it,
// at the first try.
TEST(AppcNode, DefinitionsReachANodeStartedAgain) {
    qvtest::TestNode node;
    ASSERT_TRUE(node.startInOwnDirectories(qvtest::nodeConfig("NETA.AGAIN")));
    // The table keeps this socket path, and the restart below uses the node's own directories
    // again, so both definitions go to the same place.
    Conversations table(node.socketPath(), WAIT_LIMIT_MS);
    ASSERT_EQ(table.defineTp("QVTEST"), CM_OK);
    node.kill();
    ASSERT_TRUE(node.startInOwnDirectories(qvtest::nodeConfig("NETA.AGAIN")));
    // Must succeed on the first call, not only after retries.
    EXPECT_EQ(table.defineTp("QVTEST"), CM_OK);
    EXPECT_EQ(table.deleteTp("QVTEST"), CM_OK);
}

TEST(AppcNode, RefusesToStartWithoutAUsableConfigurationOrPipe) {
    qvtest::TestNode first;
    ASSERT_TRUE(first.start(qvtest::nodeConfig("NETA.FIRST")));
    struct Case {
        const char* what;
        std::string config;
        bool sameRuntimeAsFirst;
        int exitCode;
    };
    const Case cases[] = {
        {"bad LU name", "local NOPERIOD\n", false, 2},
        {"another node serves the runtime directory", qvtest::nodeConfig("NETA.SECOND"), true, 3},
    };
    for (const Case& c : cases) {
        const std::string configDir = qvtest::makeScratchDir("config");
        std::filesystem::create_directories(configDir + "/quorvane");
        // Written where qvappcd finds it once XDG_CONFIG_HOME points at configDir.
        std::ofstream(configDir + "/quorvane/QVAPPC.CFG") << c.config;
        const std::string runtime = c.sameRuntimeAsFirst ? first.runtimeDir() : qvtest::makeScratchDir("runtime");
        // The runtime directory is limited to its owner before the node is started.
        chmod(runtime.c_str(), 0700);
        // Waits at most 5000 ms for qvappcd to exit, and compares its exit code.
        EXPECT_EQ(qvtest::runCommand({qvtest::binDir() + "/qvappcd"}, 5000, nullptr,
                                     {{"QUORVANE_RUNTIME_DIR", runtime}, {"XDG_CONFIG_HOME", configDir}}),
                  c.exitCode)
            << c.what;
    }
}

}  // namespace
