// The verb operations both ends of an APPC connection use: the VCBs they fill, checked
// field by field against a recording stand-in for the verb entries, and a session
// set-up between a client's programs and a connection program's over a real node
// through the library loaded at run time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>

#include "appc/appc_module.h"
#include "appc/name_conversion.h"
#include "appc/verb_operations.h"
#include "shared/byte_order.h"
#include "test_dirs.h"
#include "test_node.h"

using namespace qv::appc;
using Bytes = std::vector<uint8_t>;

namespace {

// A stand-in for the library: it lends buffers, converts names as the node's CONVERT
// does, and keeps a copy of every VCB given to `appc`, answering each with a chosen
// stored primary return code and, for RECEIVE_AND_WAIT, a chosen record.
struct Recorder {
    // Loans keyed by the handle fakeLend returned, each holding the lent address and its size;
    // fakeConvert and fakeAppc look a handle up with at(), so a handle that was never lent, or was
    // already taken back, throws instead of being read.
    std::map<uint32_t, std::pair<uint8_t*, uint32_t>> lent;
    // Handles start at 1 and only grow, so no handle is reused until recordingEntries() resets the
    // recorder.
    uint32_t next = 1;
    // One copy per appc call, in call order, cut to the length the verb's VCB constant gives;
    // tests find each verb's VCB by its index here.
    std::vector<Bytes> vcbs;
    std::vector<Bytes> lentAtExecution;  // the buffer a data verb's far pointer stood for
    // Stored little-endian at VCB offset 4 after every verb, so each test chooses the primary
    // return code VerbOperations reads back; for example, 0x0300 makes a DEFINE_TP fail.
    uint16_t answerStored = 0;
    // Copied into the lent data buffer by RECEIVE_AND_WAIT, whose length field still reports the
    // record's full size even when the buffer is shorter.
    Bytes record;
};
// A single global, because the entry functions below are free functions that can reach their state
// only through it; recordingEntries() resets it at the start of each test.
Recorder recorder;

// Records the address and size under a fresh handle and returns that handle, which VerbOperations
// then writes into a VCB in place of the buffer's address.
uint32_t fakeLend(uint8_t* address, uint32_t size) {
    recorder.lent[recorder.next] = {address, size};
    return recorder.next++;
}
// Erasing the loan lets tests check recorder.lent.empty() to show that every loan was taken back.
void fakeTakeBack(uint32_t handle) { recorder.lent.erase(handle); }

// Converts in place the bytes named by the handle at offset 14, for the length at offset 12, using
// the character set in byte 11; byte 10 equal to 0 means ASCII to EBCDIC, any other value means
// the reverse. The result goes at offset 4 as 0 or 1, big-endian, unlike the little-endian code
// fakeAppc stores.
void fakeConvert(uint8_t* vcb) {
    const auto [bytes, size] = recorder.lent.at(qv::getU32Le(vcb + 14));
    const uint16_t length = qv::getU16Le(vcb + 12);
    // An ASSERT failure here returns from fakeConvert at once, so a length larger than the loan
    // never reaches the conversion.
    ASSERT_LE(length, size);
    const bool done = vcb[10] == 0 ? asciiToEbcdic(bytes, length, CharacterSet(vcb[11]))
                                   : ebcdicToAscii(bytes, length, CharacterSet(vcb[11]));
    qv::putU16Be(vcb + 4, done ? 0 : 1);
}

// Copies the VCB, snapshots the lent data buffer of SEND_DATA (0x0F) and RECEIVE_AND_WAIT (0x0B),
// writes fixed answers for TP_STARTED, RECEIVE_ALLOCATE and ALLOCATE, and then stores
// answerStored.
void fakeAppc(uint8_t* vcb) {
    // The VCB length for each verb code; at() throws on a code that is not listed, so an
    // unexpected verb fails the test.
    static const std::map<uint16_t, size_t> lengths = {{0x30, DEFINE_TP_VCB}, {0x14, TP_STARTED_VCB},
        {0x31, DELETE_TP_VCB}, {0x16, RECEIVE_ALLOCATE_VCB}, {0x0A, PREPARE_TO_RECEIVE_VCB},
        {0x0B, RECEIVE_AND_WAIT_VCB}, {0x0F, SEND_DATA_VCB}, {0x13, TP_ENDED_VCB}, {0x01, ALLOCATE_VCB},
        {0x05, DEALLOCATE_VCB}};
    const uint16_t verb = qv::getU16Le(vcb);
    // The copy is taken before any answer is written, so recorded bytes show only what
    // VerbOperations filled in.
    recorder.vcbs.emplace_back(vcb, vcb + lengths.at(verb));
    if (verb == 0x0F || verb == 0x0B) {
        // The handle for the data buffer sits at offset 26 in SEND_DATA's VCB and at 32 in
        // RECEIVE_AND_WAIT's.
        const size_t pointerAt = verb == 0x0F ? 26 : 32;
        const auto [bytes, size] = recorder.lent.at(qv::getU32Le(vcb + pointerAt));
        // Taken before the record is copied in; tests use only the snapshot's size, which shows
        // how large a buffer was lent.
        recorder.lentAtExecution.emplace_back(bytes, bytes + size);
        if (verb == 0x0B) {
            // At most the lent size is copied, so a record is cut to fit the loan, while offset 30
            // still gets the record's full length.
            std::copy_n(recorder.record.begin(), std::min<size_t>(recorder.record.size(), size), bytes);
            qv::putU16Le(vcb + 30, uint16_t(recorder.record.size()));
        }
    }
    // The program id that startTp must return; the test expects "PROGRAM1" in the ProgramId.
    if (verb == 0x14) std::copy_n("PROGRAM1", 8, vcb + 18);
    if (verb == 0x16) {
        // RECEIVE_ALLOCATE answers with a program id at 74, conversation 0x01020304 at 82, and the
        // LU "NETB.HOST7" at 128 as 17 blank-padded EBCDIC bytes, which receiveAllocate must
        // decode and trim.
        std::copy_n("PROGRAM2", 8, vcb + 74);
        qv::putU32Le(vcb + 82, 0x01020304);
        uint8_t lu[17];
        std::fill_n(lu, 17, ' ');
        std::copy_n("NETB.HOST7", 10, lu);
        asciiToEbcdic(lu, 17, CharacterSet::AE);
        std::copy_n(lu, 17, vcb + 128);
    }
    // Conversation id 77, which allocate must hand back to its caller.
    if (verb == 0x01) qv::putU32Le(vcb + 18, 77);
    qv::putU16Le(vcb + 4, recorder.answerStored);
}

// Starts each test with no loans, handle 1, no recorded VCBs and a stored code of 0, and points
// the entries at the functions above.
AppcEntries recordingEntries() {
    recorder = Recorder{};
    AppcEntries e;
    e.appc = fakeAppc;
    e.acssvc = fakeConvert;
    e.lend = fakeLend;
    e.takeBack = fakeTakeBack;
    return e;
}

// A name field as the node expects it: blank-padded EBCDIC.
Bytes ebcdicField(const std::string& text, size_t width) {
    // Spaces fill the whole width first, so the text is left-aligned and the padding is converted
    // along with it.
    Bytes field(width, ' ');
    std::copy(text.begin(), text.end(), field.begin());
    EXPECT_TRUE(asciiToEbcdic(field.data(), width, CharacterSet::AE));
    return field;
}

Bytes slice(const Bytes& vcb, size_t offset, size_t size) { return Bytes(vcb.begin() + offset, vcb.begin() + offset + size); }

// Each VCB tested begins with the verb code, little-endian, at offset 0 and the form byte at
// offset 2.
void expectHeader(const Bytes& vcb, uint16_t verb) {
    EXPECT_EQ(qv::getU16Le(vcb.data()), verb);
    EXPECT_EQ(vcb[2], 1) << "mapped-conversation form";
}

// Eight ASCII bytes that the tests find raw, not converted, at each VCB's program-id field.
const ProgramId program = {'P', 'R', 'O', 'G', 'R', 'A', 'M', '9'};

TEST(AppcVerbOperations, DefineThePairModulo65536WithBlankPaddedEbcdicNames) {
    const AppcEntries entries = recordingEntries();
    VerbOperations ops(entries, WhenNodeMissing::Fail);
    // 70000 wraps to 4464 (70000 − 65536) in both names.
    const VerbOperations::PairDefined pair = ops.defineTpPair(70000);
    EXPECT_EQ(pair.sendName, "QUORVANE.4464.SEND");
    EXPECT_EQ(pair.receiveName, "QUORVANE.4464.RECV");
    // One DEFINE_TP for each name, the send name first.
    ASSERT_EQ(recorder.vcbs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const Bytes& vcb = recorder.vcbs[i];
        expectHeader(vcb, 0x30);
        // 382 is DEFINE_TP_VCB from fakeAppc's length table, checked here as a plain number.
        EXPECT_EQ(vcb.size(), 382u);
        EXPECT_EQ(slice(vcb, 18, 64), ebcdicField(i == 0 ? pair.sendName : pair.receiveName, 64));
        EXPECT_EQ(slice(vcb, 372, 6), (Bytes{1, 0, 0, 0, 2, 0xFF}));
        EXPECT_EQ(qv::getU16Le(&vcb[378]), 0xFFFF);
        EXPECT_EQ(qv::getU16Le(&vcb[380]), 0xFFFF);
        // The period keeps its EBCDIC form, and everything after the name is blank.
        EXPECT_EQ(vcb[18 + 8], 0x4B);
        EXPECT_EQ(vcb[18 + 63], 0x40);
    }
    // The name helpers wrap the same way, so 65536 + 300 gives 300.
    EXPECT_EQ(sendProgramName(300), "QUORVANE.300.SEND");
    EXPECT_EQ(receiveProgramName(65536 + 300), "QUORVANE.300.RECV");
}

TEST(AppcVerbOperations, StartTpDefinesAsAClientThenStartsAndStopsOnAFailedDefinition) {
    AppcEntries entries = recordingEntries();
    VerbOperations ops(entries, WhenNodeMissing::Fail);
    ProgramId id{};
    EXPECT_EQ(ops.startTp("QUORVANE.300.RECV.REXX", id), 0);
    ASSERT_EQ(recorder.vcbs.size(), 2u);
    // startTp's definition has 3 at offset 376, where defineTpPair's has 2 (in the bytes checked
    // at offset 372).
    EXPECT_EQ(recorder.vcbs[0][376], 3);
    EXPECT_EQ(slice(recorder.vcbs[0], 18, 64), ebcdicField("QUORVANE.300.RECV.REXX", 64));
    // TP_STARTED carries the same name, but at offset 26 rather than 18.
    expectHeader(recorder.vcbs[1], 0x14);
    EXPECT_EQ(slice(recorder.vcbs[1], 26, 64), ebcdicField("QUORVANE.300.RECV.REXX", 64));
    // The id is the one fakeAppc wrote into TP_STARTED's VCB at offset 18.
    EXPECT_EQ(std::string(id.begin(), id.end()), "PROGRAM1");

    recorder.vcbs.clear();
    // A nonzero stored code on DEFINE_TP is returned unchanged and stops startTp before
    // TP_STARTED.
    recorder.answerStored = 0x0300;
    EXPECT_EQ(ops.startTp("QUORVANE.300.SEND.REXX", id), 0x0300);
    EXPECT_EQ(recorder.vcbs.size(), 1u) << "no TP_STARTED after a failed DEFINE_TP";
}

TEST(AppcVerbOperations, AllocateCarriesModeProgramAndTheLuNameWithItsPeriod) {
    const AppcEntries entries = recordingEntries();
    VerbOperations ops(entries, WhenNodeMissing::Fail);
    uint32_t conversation = 0;
    EXPECT_EQ(ops.allocate(program, "#INTER", "QUORVANE.300.SEND", "NETA.LU1", conversation), 0);
    EXPECT_EQ(conversation, 77u);
    const Bytes& vcb = recorder.vcbs.at(0);
    expectHeader(vcb, 0x01);
    // The program id is copied raw, while the mode, partner program and LU names are converted to
    // EBCDIC.
    EXPECT_EQ(slice(vcb, 10, 8), Bytes(program.begin(), program.end()));
    EXPECT_EQ(slice(vcb, 44, 8), ebcdicField("#INTER", 8));
    EXPECT_EQ(slice(vcb, 52, 64), ebcdicField("QUORVANE.300.SEND", 64));
    // The LU fills 17 bytes at offset 155; the byte at 155 + 4 shows that the period of "NETA.LU1"
    // was converted rather than dropped.
    EXPECT_EQ(slice(vcb, 155, 17), ebcdicField("NETA.LU1", 17));
    EXPECT_EQ(vcb[155 + 4], 0x4B);
}

TEST(AppcVerbOperations, ReceiveAllocateGivesProgramConversationAndPartnerLu) {
    const AppcEntries entries = recordingEntries();
    VerbOperations ops(entries, WhenNodeMissing::Fail);
    const ReceivedAllocate got = ops.receiveAllocate("QUORVANE.300.SEND", true);
    EXPECT_EQ(got.returnCode, 0);
    EXPECT_EQ(std::string(got.program.begin(), got.program.end()), "PROGRAM2");
    EXPECT_EQ(got.conversation, 0x01020304u);
    // Decoded from the EBCDIC that fakeAppc placed at offset 128, with its blank padding removed.
    EXPECT_EQ(got.partnerLu, "NETB.HOST7");
    const Bytes& vcb = recorder.vcbs.at(0);
    expectHeader(vcb, 0x16);
    EXPECT_EQ(slice(vcb, 10, 64), ebcdicField("QUORVANE.300.SEND", 64));
    // Any buffer lent while converting names or answering the verb must have been taken back by
    // the time receiveAllocate returns.
    EXPECT_TRUE(recorder.lent.empty()) << "every loan is taken back";
}

TEST(AppcVerbOperations, DataVerbsCountStored0900AsSuccessAndFillTheirFields) {
    const AppcEntries entries = recordingEntries();
    VerbOperations ops(entries, WhenNodeMissing::Fail);
    struct Case {
        uint16_t stored;
        uint16_t expected;
    };
    // Both data verbs map a stored 0x0900 to 0; 0x0700 and 0x0200 pass through unchanged, and 0
    // stays 0.
    for (const Case c : {Case{0, 0}, Case{0x0900, 0}, Case{0x0700, 0x0700}, Case{0x0200, 0x0200}}) {
        recorder.answerStored = c.stored;
        // Each case runs one send and one receive, so vcbs alternates between them; indexes 0 and
        // 1 come from the first case.
        EXPECT_EQ(ops.sendData(program, 5, reinterpret_cast<const uint8_t*>("abc"), 3), c.expected) << c.stored;
        uint8_t buffer[4] = {};
        uint16_t received = 0;
        recorder.record = {'x', 'y'};
        EXPECT_EQ(ops.receiveAndWait(program, 6, buffer, 4, received), c.expected) << c.stored;
        // The count comes from the length fakeAppc wrote at offset 30, whatever code is stored.
        EXPECT_EQ(received, 2);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "xy");
    }
    const Bytes& send = recorder.vcbs.at(0);
    expectHeader(send, 0x0F);
    EXPECT_EQ(slice(send, 10, 8), Bytes(program.begin(), program.end()));
    EXPECT_EQ(qv::getU32Le(&send[18]), 5u);
    // The data length goes at offset 24, next to the conversation id at 18.
    EXPECT_EQ(qv::getU16Le(&send[24]), 3);
    EXPECT_EQ(send[30], 1);
    const Bytes& receive = recorder.vcbs.at(1);
    expectHeader(receive, 0x0B);
    EXPECT_EQ(qv::getU32Le(&receive[18]), 6u);
    EXPECT_EQ(receive[24], 1);
    // The receive VCB carries the caller's buffer size, 4, as its maximum length at offset 28.
    EXPECT_EQ(qv::getU16Le(&receive[28]), 4);
    EXPECT_TRUE(recorder.lent.empty());
}

TEST(AppcVerbOperations, ZeroLengthsUseASixteenByteBufferAndShortBuffersGetNothing) {
    const AppcEntries entries = recordingEntries();
    VerbOperations ops(entries, WhenNodeMissing::Fail);
    // With null data and length 0, sendData still lends a buffer, 16 bytes according to the
    // snapshot, while the VCB's length field stays 0.
    EXPECT_EQ(ops.sendData(program, 1, nullptr, 0), 0);
    EXPECT_EQ(qv::getU16Le(&recorder.vcbs.at(0)[24]), 0);
    EXPECT_EQ(recorder.lentAtExecution.at(0).size(), 16u);

    uint8_t buffer[2] = {'-', '-'};
    uint16_t received = 0;
    recorder.record = Bytes(3, 'z');
    // The 2-byte buffer also gets a 16-byte loan; the 3-byte record fits the loan but not the
    // caller's buffer, so received is 3 and the caller's bytes stay '-'.
    ops.receiveAndWait(program, 1, buffer, 2, received);
    EXPECT_EQ(received, 3);
    EXPECT_EQ(buffer[0], '-') << "a record longer than the buffer is not copied";
    EXPECT_EQ(recorder.lentAtExecution.at(1).size(), 16u);
}

TEST(AppcVerbOperations, ConversationVerbsFillTheirFields) {
    const AppcEntries entries = recordingEntries();
    VerbOperations ops(entries, WhenNodeMissing::Fail);
    // Return codes are ignored here; five VCBs are recorded, in call order, because deleteTpPair
    // issues one for each name, the send name first.
    ops.prepareToReceive(program, 11);
    ops.deallocate(program, 12);
    ops.tpEnded(program);
    ops.deleteTpPair("QUORVANE.1.SEND.REXX", "QUORVANE.1.RECV.REXX");
    ASSERT_EQ(recorder.vcbs.size(), 5u);
    const Bytes& prepare = recorder.vcbs[0];
    expectHeader(prepare, 0x0A);
    EXPECT_EQ(qv::getU32Le(&prepare[18]), 11u);
    // Offset 18 holds the conversation id for both PREPARE_TO_RECEIVE and DEALLOCATE; each verb
    // also sets a flag byte to 1 (offset 22 or 23).
    EXPECT_EQ(prepare[22], 1);
    const Bytes& deallocate = recorder.vcbs[1];
    expectHeader(deallocate, 0x05);
    EXPECT_EQ(qv::getU32Le(&deallocate[18]), 12u);
    EXPECT_EQ(deallocate[23], 1);
    expectHeader(recorder.vcbs[2], 0x13);
    EXPECT_EQ(slice(recorder.vcbs[2], 10, 8), Bytes(program.begin(), program.end()));
    EXPECT_EQ(slice(recorder.vcbs[3], 18, 64), ebcdicField("QUORVANE.1.SEND.REXX", 64));
    EXPECT_EQ(slice(recorder.vcbs[4], 18, 64), ebcdicField("QUORVANE.1.RECV.REXX", 64));
}

// The real library from the build folder.
AppcModule loadedLibrary() {
    // The third argument, 1, overwrites any earlier value of the variable in this process.
    setenv("QUORVANE_APPC_LIBRARY", (qvtest::binDir() + "/libqvappc.so").c_str(), 1);
    AppcModule module;
    // ASSERT cannot be used in a function that returns a value, so a failed load is recorded and
    // the module is still returned.
    EXPECT_TRUE(module.load()) << module.error();
    EXPECT_TRUE(module.entries().hasVerbs());
    EXPECT_TRUE(module.entries().hasCpic());
    return module;
}

TEST(AppcModuleLoading, FindsTheLibraryBesideTheProgramOrWhereTheVariableSays) {
    // With the variable unset, the path is libqvappc.so in the test binary's directory.
    unsetenv("QUORVANE_APPC_LIBRARY");
    EXPECT_EQ(appcLibraryPath(), qvtest::binDir() + "/libqvappc.so");
    setenv("QUORVANE_APPC_LIBRARY", "/nonexistent/libqvappc.so", 1);
    AppcModule missing;
    EXPECT_FALSE(missing.load());
    EXPECT_NE(missing.error().find("/nonexistent/libqvappc.so"), std::string::npos) << missing.error();
    EXPECT_FALSE(missing.entries().hasVerbs());
    // Unset again so later tests do not inherit the missing path; loadedLibrary sets its own.
    unsetenv("QUORVANE_APPC_LIBRARY");
}

TEST(AppcVerbOperations, WithoutANodeConversionFailsWithTheSubsystemCode) {
    const AppcModule module = loadedLibrary();
    VerbOperations ops(module.entries(), WhenNodeMissing::Fail);
    // The library writes its report to stdout, which is captured so it can be compared exactly.
    testing::internal::CaptureStdout();
    ProgramId id{};
    // No node is running, so the name conversion that startTp does first fails, and its code comes
    // back as STORED_SUBSYSTEM_NOT_STARTED.
    EXPECT_EQ(ops.startTp("QUORVANE.1.RECV.REXX", id), STORED_SUBSYSTEM_NOT_STARTED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unexpected return code on CONVERT verb (F012 00000014).\n\tCommunications Manager is not started\n");
}

TEST(AppcVerbOperationsDeathTest, AConnectionProgramEndsWithCode8WithoutANode) {
    const AppcModule module = loadedLibrary();
    VerbOperations ops(module.entries(), WhenNodeMissing::EndProcess);
    // EndProcess turns the same failure into a process exit with code 8; EXPECT_EXIT runs the call
    // in a child process.
    EXPECT_EXIT(ops.defineTpPair(1), testing::ExitedWithCode(8), "");
}

TEST(AppcVerbOperations, AClientAndAConnectionProgramSetUpTheirSessionOverANode) {
    qvtest::TestNode node;
    // The node's LU, NETA.WKS1, is the partner LU the client names when it allocates.
    ASSERT_TRUE(node.startInOwnDirectories(qvtest::nodeConfig("NETA.WKS1")));
    const AppcModule module = loadedLibrary();
    VerbOperations server(module.entries(), WhenNodeMissing::EndProcess);
    VerbOperations client(module.entries(), WhenNodeMissing::Fail);

    // Pair 300 gives the names QUORVANE.300.SEND and QUORVANE.300.RECV; the client's program names
    // add ".REXX" to them.
    const VerbOperations::PairDefined pair = server.defineTpPair(300);
    ASSERT_EQ(pair.sendCode, 0);
    ASSERT_EQ(pair.receiveCode, 0);
    // The connection side runs on its own thread, started at once, because receiveAllocate waits
    // for the client's ALLOCATE.
    auto connection = std::async(std::launch::async, [&] {
        ReceivedAllocate send = server.receiveAllocate(pair.sendName, true);
        uint16_t received = 0;
        uint8_t none[1];
        // This zero-length receive returns once the client's PREPARE_TO_RECEIVE hands over the
        // send right; the stored 0x0900 then reads as 0.
        const uint16_t sendRight = server.receiveAndWait(send.program, send.conversation, none, 0, received);
        ReceivedAllocate receive = server.receiveAllocate(pair.receiveName, false);
        uint8_t record[16] = {};
        // "hello" arrives on the conversation for the receive name and is sent back on the first
        // conversation.
        const uint16_t got = server.receiveAndWait(receive.program, receive.conversation, record, 16, received);
        const uint16_t sent = server.sendData(send.program, send.conversation, record, received);
        // Every result is returned so that the checks run on the test's thread after get().
        return std::tuple(send, sendRight, got, std::string(reinterpret_cast<char*>(record), received), sent);
    });

    ProgramId receiving{}, sending{};
    uint32_t receiveConversation = 0, sendConversation = 0;
    // The receiving program allocates the send name first and gives up its send right, which is
    // the order the connection side waits in.
    ASSERT_EQ(client.startTp("QUORVANE.300.RECV.REXX", receiving), 0);
    ASSERT_EQ(client.allocate(receiving, "#INTER", pair.sendName, "NETA.WKS1", receiveConversation), 0);
    ASSERT_EQ(client.prepareToReceive(receiving, receiveConversation), 0);
    ASSERT_EQ(client.startTp("QUORVANE.300.SEND.REXX", sending), 0);
    ASSERT_EQ(client.allocate(sending, "#INTER", pair.receiveName, "NETA.WKS1", sendConversation), 0);
    ASSERT_EQ(client.sendData(sending, sendConversation, reinterpret_cast<const uint8_t*>("hello"), 5), 0);
    uint8_t echo[16] = {};
    uint16_t received = 0;
    EXPECT_EQ(client.receiveAndWait(receiving, receiveConversation, echo, 16, received), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(echo), received), "hello");

    // Waits at most 10 seconds for the connection side to finish.
    ASSERT_EQ(connection.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [send, sendRight, got, text, sent] = connection.get();
    EXPECT_EQ(send.returnCode, 0);
    // Both ends run on the same node, so the partner LU is the node's own.
    EXPECT_EQ(send.partnerLu, "NETA.WKS1");
    EXPECT_EQ(sendRight, 0) << "the send right arrives as the stored 0x0900";
    EXPECT_EQ(got, 0);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(sent, 0);

    // A conversation in receive state cannot be deallocated (state check, stored 0x0200);
    // ending its program takes it down.
    EXPECT_EQ(client.deallocate(receiving, receiveConversation), 0x0200);
    EXPECT_EQ(client.deallocate(sending, sendConversation), 0);
    EXPECT_EQ(client.tpEnded(receiving), 0);
    EXPECT_EQ(client.tpEnded(sending), 0);
    // The client removes the ".REXX" definitions its startTp calls made, and the server removes
    // the pair it defined.
    client.deleteTpPair("QUORVANE.300.SEND.REXX", "QUORVANE.300.RECV.REXX");
    server.deleteTpPair(pair.sendName, pair.receiveName);
}

}  // namespace
