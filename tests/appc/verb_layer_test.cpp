// The verb-control-block entries against two nodes: the program and conversation verbs
// of an APPC session set-up read their fields at the published offsets and write
// their outputs there, return codes stored big-endian (0x0900 as the processor reads
// the send-right success, 0x12F0 without a node), CONVERT in place on a lent field.
#include <gtest/gtest.h>

#include <future>

#include "appc/name_conversion.h"
#include "appc/return_codes.h"
#include "appc/verb_layer.h"
#include "shared/byte_order.h"
#include "test_dirs.h"
#include "test_node.h"
#include "test_waits.h"

using namespace qv::appc;
using Bytes = std::vector<uint8_t>;

namespace {

// The wait limit given to each Conversations table.
constexpr int WAIT_LIMIT_MS = 5000;

// A zero-filled VCB with its operation code and the mapped-conversation extension byte.
struct Vcb {
    Bytes bytes;
    // Zero-filling means every field a test does not set reads as zero; the operation code is
    // stored little-endian.
    Vcb(uint16_t operation, size_t length) : bytes(length, 0) {
        qv::putU16Le(&bytes[0], operation);
        bytes[2] = 1;
    }
    uint8_t* at(size_t offset) { return &bytes[offset]; }
    // A name field: blank-padded to its width, in EBCDIC.
    void name(size_t offset, size_t width, const std::string& text) {
        // The whole width is blanked and then converted, so the padding becomes EBCDIC blanks too;
        // the assertion fails the test if the text has a character outside printable ASCII.
        std::fill_n(at(offset), width, ' ');
        std::copy(text.begin(), text.end(), at(offset));
        ASSERT_TRUE(asciiToEbcdic(at(offset), width, CharacterSet::AE));
    }
    void copyId(size_t offset, const uint8_t* id, size_t size) { std::copy_n(id, size, at(offset)); }
    // The return codes sit at offset 4 (2 bytes) and offset 6 (4 bytes), stored big-endian;
    // primaryAsStored reads the same two bytes little-endian, e.g. bytes 0x00 0x09 give 0x0009
    // from primary() and 0x0900 from primaryAsStored().
    uint16_t primary() const { return qv::getU16Be(&bytes[4]); }
    uint32_t secondary() const { return qv::getU32Be(&bytes[6]); }
    uint16_t primaryAsStored() const { return qv::getU16Le(&bytes[4]); }
};

Vcb defineTp(const std::string& name) {
    // A 382-byte DEFINE_TP block with the program name at offset 18 (64 wide); the six bytes at
    // 372 and the two 16-bit fields at 378 and 380 get the same fixed values in every definition
    // these tests make.
    Vcb vcb(VERB_DEFINE_TP, 382);
    vcb.name(18, 64, name);
    const uint8_t fixed[] = {1, 0, 0, 0, 2, 0xFF};
    std::copy(std::begin(fixed), std::end(fixed), vcb.at(372));
    qv::putU16Le(vcb.at(378), 0xFFFF);
    qv::putU16Le(vcb.at(380), 0xFFFF);
    return vcb;
}

// Two real nodes, each with its own conversation table and verb layer, so every test runs a
// conversation across two processes.
class AppcVerbs : public testing::Test {
protected:
    void SetUp() override {
        // B admits links from A's host; B never allocates to A, so the port is not used.
        ASSERT_TRUE(nodeB.start(qvtest::nodeConfig("NETA.WKSB", "partner NETA.WKSA 127.0.0.1 6250\n")));
        // B has to be running before A's configuration is written, because A's partner line needs
        // B's port.
        ASSERT_TRUE(nodeA.start(qvtest::nodeConfig("NETA.WKSA", "partner NETA.WKSB 127.0.0.1 " + std::to_string(nodeB.port()) + "\n")));
        // Members are destroyed in reverse order of declaration, so the verb layers go before the
        // tables they were built on.
        onA = std::make_unique<Conversations>(nodeA.socketPath(), WAIT_LIMIT_MS);
        onB = std::make_unique<Conversations>(nodeB.socketPath(), WAIT_LIMIT_MS);
        verbsA = std::make_unique<VerbLayer>(*onA);
        verbsB = std::make_unique<VerbLayer>(*onB);
    }

    // The client's side of the session set-up on A, and the server's accept on B:
    // fills clientTp/clientConversation and serverTp/serverConversation.
    void openSession() {
        // The order is: B defines the server program; A defines and starts the client program; A
        // allocates to B and gives up the send right; B accepts the allocate.
        Vcb define = defineTp("QUORVANE.300.SEND");
        verbsB->execute(define.at(0));
        ASSERT_EQ(define.primary(), AP_OK);

        Vcb defineClient = defineTp("QUORVANE.300.RECV.REXX");
        verbsA->execute(defineClient.at(0));
        ASSERT_EQ(defineClient.primary(), AP_OK);
        Vcb started(VERB_TP_STARTED, 90);
        started.name(26, 64, "QUORVANE.300.RECV.REXX");
        verbsA->execute(started.at(0));
        ASSERT_EQ(started.primary(), AP_OK);
        // TP_STARTED returns the 8-byte program id at offset 18, and every later verb of the
        // client names its program by this id.
        std::copy_n(started.at(18), 8, clientTp);
        EXPECT_NE(Bytes(clientTp, clientTp + 8), Bytes(8, 0));

        Vcb allocate(VERB_ALLOCATE, 180);
        allocate.copyId(10, clientTp, 8);
        allocate.name(44, 8, "#INTER");
        allocate.name(52, 64, "QUORVANE.300.SEND");
        allocate.name(155, 17, "NETA.WKSB");
        verbsA->execute(allocate.at(0));
        ASSERT_EQ(allocate.primary(), AP_OK) << allocate.secondary();
        // ALLOCATE returns the conversation id little-endian at offset 18.
        clientConversation = qv::getU32Le(allocate.at(18));

        Vcb prepare(VERB_PREPARE_TO_RECEIVE, 24);
        prepare.copyId(10, clientTp, 8);
        qv::putU32Le(prepare.at(18), clientConversation);
        // PREPARE_TO_RECEIVE puts A's side in receive state, which is why B's first receive gets
        // the send right.
        prepare.bytes[22] = 1;
        verbsA->execute(prepare.at(0));
        ASSERT_EQ(prepare.primary(), AP_OK);

        Vcb receiveAllocate(VERB_RECEIVE_ALLOCATE, 150);
        receiveAllocate.name(10, 64, "QUORVANE.300.SEND");
        verbsB->execute(receiveAllocate.at(0));
        ASSERT_EQ(receiveAllocate.primary(), AP_OK) << receiveAllocate.secondary();
        // RECEIVE_ALLOCATE gives B's program id at offset 74, the conversation id at offset 82 and
        // the 17-byte partner LU field at offset 128.
        std::copy_n(receiveAllocate.at(74), 8, serverTp);
        serverConversation = qv::getU32Le(receiveAllocate.at(82));
        partnerLuField = Bytes(receiveAllocate.at(128), receiveAllocate.at(145));
    }

    // RECEIVE_AND_WAIT of at most `maximum` bytes into a lent buffer.
    Vcb receiveAndWait(VerbLayer& verbs, const uint8_t* tp, uint32_t conversation, uint16_t maximum, Bytes& buffer) {
        // A maximum of 0 still lends 16 bytes, the same minimum that sendData uses.
        buffer.assign(std::max<size_t>(maximum, 16), 0);
        // The handle goes into the block at offset 32, and the buffer is taken back as soon as
        // execute returns, so the layer no longer holds it; the received length is read back from
        // offset 30.
        const uint32_t handle = verbs.lend(buffer.data(), uint32_t(buffer.size()));
        Vcb vcb(VERB_RECEIVE_AND_WAIT, 41);
        vcb.copyId(10, tp, 8);
        qv::putU32Le(vcb.at(18), conversation);
        vcb.bytes[24] = 1;
        qv::putU16Le(vcb.at(28), maximum);
        qv::putU32Le(vcb.at(32), handle);
        verbs.execute(vcb.at(0));
        verbs.takeBack(handle);
        return vcb;
    }

    // SEND_DATA of `data` from a lent buffer of at least 16 bytes (as for a send of length 0).
    Vcb sendData(VerbLayer& verbs, const uint8_t* tp, uint32_t conversation, const Bytes& data) {
        Bytes buffer = data;
        // The lent buffer is padded to 16 bytes, but the length at offset 24 is the true data
        // length, so an empty send still has a buffer behind it.
        buffer.resize(std::max<size_t>(data.size(), 16));
        const uint16_t length = uint16_t(data.size());
        const uint32_t handle = verbs.lend(buffer.data(), uint32_t(buffer.size()));
        Vcb vcb(VERB_SEND_DATA, 32);
        vcb.copyId(10, tp, 8);
        qv::putU32Le(vcb.at(18), conversation);
        qv::putU16Le(vcb.at(24), length);
        qv::putU32Le(vcb.at(26), handle);
        vcb.bytes[30] = 1;
        verbs.execute(vcb.at(0));
        verbs.takeBack(handle);
        return vcb;
    }

    qvtest::TestNode nodeA;
    qvtest::TestNode nodeB;
    std::unique_ptr<Conversations> onA;
    std::unique_ptr<Conversations> onB;
    std::unique_ptr<VerbLayer> verbsA;
    std::unique_ptr<VerbLayer> verbsB;
    // Program ids are copied out of the blocks, because each Vcb is a local of openSession.
    uint8_t clientTp[8] = {};
    uint8_t serverTp[8] = {};
    uint32_t clientConversation = 0;
    uint32_t serverConversation = 0;
    Bytes partnerLuField;
};

TEST_F(AppcVerbs, SessionSetUpAndRecordsAcrossTwoNodes) {
    openSession();
    // The partner LU that B reports is A's local LU.
    EXPECT_EQ(partnerLuField, (Bytes{0xD5, 0xC5, 0xE3, 0xC1, 0x4B, 0xE6, 0xD2, 0xE2, 0xC1, 0x40, 0x40, 0x40, 0x40, 0x40,
                                     0x40, 0x40, 0x40}))
        << "NETA.WKSA, blank-padded EBCDIC with the period as 0x4B";

    Bytes buffer;
    // A maximum of 0 with no data sent: B's first receive gets the send right that A gave up, with
    // 0 bytes received.
    Vcb sendRight = receiveAndWait(*verbsB, serverTp, serverConversation, 0, buffer);
    EXPECT_EQ(sendRight.primaryAsStored(), 0x0900) << "the send right arrives as the success stored as 0x0900";
    EXPECT_EQ(qv::getU16Le(sendRight.at(30)), 0);

    Bytes header(16);
    // The header bytes are 0xA0 through 0xAF.
    for (size_t i = 0; i < header.size(); ++i) header[i] = uint8_t(0xA0 + i);
    EXPECT_EQ(sendData(*verbsB, serverTp, serverConversation, header).primary(), AP_OK);
    EXPECT_EQ(sendData(*verbsB, serverTp, serverConversation, {}).primary(), AP_OK) << "SEND_DATA of length 0";

    // Records keep their boundaries: the 16 bytes arrive in one receive, then the empty record
    // arrives as a receive of 0 bytes.
    Vcb got = receiveAndWait(*verbsA, clientTp, clientConversation, 16, buffer);
    ASSERT_EQ(got.primary(), AP_OK);
    EXPECT_EQ(qv::getU16Le(got.at(30)), 16);
    EXPECT_EQ(buffer, header);
    got = receiveAndWait(*verbsA, clientTp, clientConversation, 16, buffer);
    EXPECT_EQ(got.primary(), AP_OK);
    EXPECT_EQ(qv::getU16Le(got.at(30)), 0) << "the empty record";

    Vcb ended(VERB_TP_ENDED, 19);
    ended.copyId(10, clientTp, 8);
    verbsA->execute(ended.at(0));
    EXPECT_EQ(ended.primary(), AP_OK);
    // B learns of the end only when its node does, so the send is retried; earlier tries may still
    // succeed until B's node has seen the end.
    const bool abendSeen = qvtest::eventually([&] {
        Vcb sent = sendData(*verbsB, serverTp, serverConversation, Bytes(4, 1));
        return sent.primary() == AP_DEALLOC_ABEND && sent.secondary() == uint32_t(CM_DEALLOCATED_ABEND);
    });
    EXPECT_TRUE(abendSeen) << "ending the client's program ends its conversations";

    // The program is deleted by name after it has ended.
    Vcb remove(VERB_DELETE_TP, 82);
    remove.name(18, 64, "QUORVANE.300.RECV.REXX");
    verbsA->execute(remove.at(0));
    EXPECT_EQ(remove.primary(), AP_OK);
}

TEST_F(AppcVerbs, EndingAProgramEndsAReceiveWaitingOnItsConversationInAnotherThread) {
    openSession();
    Bytes buffer;
    ASSERT_EQ(receiveAndWait(*verbsB, serverTp, serverConversation, 0, buffer).primaryAsStored(), 0x0900);
    // The receive blocks in another thread because B has sent nothing.
    auto waiting = std::async(std::launch::async, [&] {
        Bytes record;
        return receiveAndWait(*verbsA, clientTp, clientConversation, 16, record);
    });
    // The 200 ms timeout shows the receive is really blocked before the program is ended.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "nothing was sent";

    Vcb ended(VERB_TP_ENDED, 19);
    ended.copyId(10, clientTp, 8);
    verbsA->execute(ended.at(0));
    EXPECT_EQ(ended.primary(), AP_OK);
    // Well within the tables' wait limit, which would end the receive otherwise.
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready)
        << "the receive went on waiting after its program ended";
    const Vcb got = waiting.get();
    // A receive cut off by its program ending answers a conversation failure, not a timeout.
    EXPECT_EQ(got.primary(), AP_CONVERSATION_FAILURE);
    EXPECT_EQ(got.secondary(), uint32_t(CM_RESOURCE_FAILURE_NO_RETRY));
}

TEST_F(AppcVerbs, ReturnCodesAreStoredBigEndianWithTheCpicCodeSecond) {
    // Every case runs on the same open session, in order; A stays in receive state after
    // openSession, which the send-while-receiving case relies on.
    openSession();
    uint8_t unknownTp[8] = {0, 0, 0, 0, 0, 0, 0x7F, 0x7F};
    Bytes small(4);
    // A 4-byte buffer, so that asking to receive 5 bytes into it goes past its end.
    const uint32_t smallHandle = verbsA->lend(small.data(), 4);
    struct Case {
        const char* what;
        std::function<Vcb()> run;
        uint16_t primary;
        uint32_t secondary;
    };
    const Case cases[] = {
        {"unknown operation code", [&] { Vcb v(0x77, 32); verbsA->execute(v.at(0)); return v; }, AP_INVALID_VERB, 0},
        {"unknown program id", [&] { return sendData(*verbsA, unknownTp, clientConversation, Bytes(4, 1)); },
         AP_PARAMETER_CHECK, 24},
        {"unknown conversation id", [&] { return sendData(*verbsA, clientTp, 0x7777, Bytes(4, 1)); }, AP_PARAMETER_CHECK, 24},
        {"send while receiving", [&] { return sendData(*verbsA, clientTp, clientConversation, Bytes(4, 1)); },
         AP_STATE_CHECK, 25},
        {"buffer handle never lent",
         [&] {
             Vcb v(VERB_SEND_DATA, 32);
             v.copyId(10, clientTp, 8);
             qv::putU32Le(v.at(18), clientConversation);
             qv::putU16Le(v.at(24), 4);
             // 0x5555 is a handle that was never returned by lend.
             qv::putU32Le(v.at(26), 0x5555);
             verbsA->execute(v.at(0));
             return v;
         },
         AP_PARAMETER_CHECK, 24},
        {"length beyond the lent buffer",
         [&] {
             Vcb v(VERB_RECEIVE_AND_WAIT, 41);
             v.copyId(10, clientTp, 8);
             qv::putU32Le(v.at(18), clientConversation);
             qv::putU16Le(v.at(28), 5);
             qv::putU32Le(v.at(32), smallHandle);
             verbsA->execute(v.at(0));
             return v;
         },
         AP_PARAMETER_CHECK, 24},
        {"accept for an undefined program",
         [&] {
             // This case runs on B, the node that accepts allocates.
             Vcb v(VERB_RECEIVE_ALLOCATE, 150);
             v.name(10, 64, "NOT.DEFINED");
             verbsB->execute(v.at(0));
             return v;
         },
         AP_ALLOCATION_ERROR, 9},
        {"allocate to an LU outside the directory",
         [&] {
             Vcb v(VERB_ALLOCATE, 180);
             v.copyId(10, clientTp, 8);
             v.name(44, 8, "#INTER");
             v.name(52, 64, "QUORVANE.300.SEND");
             // NETA.NOWHERE has no partner line in A's configuration.
             v.name(155, 17, "NETA.NOWHERE");
             verbsA->execute(v.at(0));
             return v;
         },
         AP_ALLOCATION_ERROR, 19},
        {"blank program name", [&] { Vcb v = defineTp(""); verbsA->execute(v.at(0)); return v; }, AP_PARAMETER_CHECK, 24},
    };
    for (const Case& c : cases) {
        const Vcb vcb = c.run();
        EXPECT_EQ(vcb.primary(), c.primary) << c.what;
        EXPECT_EQ(vcb.secondary(), c.secondary) << c.what;
    }
    // The small buffer stays lent until every case has run.
    verbsA->takeBack(smallHandle);
}

// CONVERT names the same handle as source (offset 14) and target (offset 18), so the field changes
// in place; direction is at offset 10 and character set at offset 11, where the test uses 0 for
// ASCII to EBCDIC, 1 for back, 0 for AE and 1 for A.
TEST_F(AppcVerbs, ConvertWorksInPlaceOnALentField) {
    Bytes field(64, ' ');
    const std::string name = "QUORVANE.300.SEND";
    std::copy(name.begin(), name.end(), field.begin());
    const Bytes ascii = field;
    const uint32_t handle = verbsA->lend(field.data(), 64);
    const auto convert = [&](uint8_t direction, uint8_t set) {
        Vcb vcb(VERB_CONVERT, 22);
        vcb.bytes[10] = direction;
        vcb.bytes[11] = set;
        qv::putU16Le(vcb.at(12), 64);
        qv::putU32Le(vcb.at(14), handle);
        qv::putU32Le(vcb.at(18), handle);
        // CONVERT goes through convert, not execute.
        verbsA->convert(vcb.at(0));
        return vcb.primary();
    };
    ASSERT_EQ(convert(0, 0), AP_OK);
    EXPECT_EQ(Bytes(field.begin(), field.begin() + 9), (Bytes{0xD8, 0xE4, 0xD6, 0xD9, 0xE5, 0xC1, 0xD5, 0xC5, 0x4B}));
    EXPECT_EQ(field[63], 0x40) << "blanks are converted too";
    EXPECT_EQ(convert(1, 1), AP_PARAMETER_CHECK) << "character set A has no period; the field stays";
    // Converting back with AE gives the original ASCII field exactly, blanks included.
    ASSERT_EQ(convert(1, 0), AP_OK);
    EXPECT_EQ(field, ascii);
    EXPECT_EQ(convert(2, 0), AP_PARAMETER_CHECK) << "no such direction";
    verbsA->takeBack(handle);
    // The handle is checked on every call, so once it is taken back the same block fails.
    EXPECT_EQ(convert(0, 0), AP_PARAMETER_CHECK) << "a handle taken back is no buffer";
}

TEST(AppcVerbsWithoutNode, AnswerTheStoredValue12F0) {
    // The socket path is in a fresh scratch directory where no node listens.
    Conversations table(qvtest::makeScratchDir("no-node") + "/PIPE/QUORVANE/APPC", WAIT_LIMIT_MS);
    VerbLayer verbs(table);
    Vcb define = defineTp("QUORVANE.1.SEND");
    verbs.execute(define.at(0));
    EXPECT_EQ(define.primaryAsStored(), 0x12F0);
    Bytes field(8, ' ');
    const uint32_t handle = verbs.lend(field.data(), 8);
    Vcb convert(VERB_CONVERT, 22);
    qv::putU16Le(convert.at(12), 8);
    qv::putU32Le(convert.at(14), handle);
    qv::putU32Le(convert.at(18), handle);
    // CONVERT needs no conversation, but it still answers 0x12F0 when no node can be reached.
    verbs.convert(convert.at(0));
    EXPECT_EQ(convert.primaryAsStored(), 0x12F0);
    EXPECT_EQ(qv::getU16Le(convert.at(4)), 0x12F0);
}

}  // namespace
