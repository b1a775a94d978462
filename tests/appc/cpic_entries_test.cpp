// The CPI-C entry points of libqvappc.so, loaded at run time by name as the programs
// load them, carrying the hand-off exchange between an APPC client and the agent on
// one node: allocate and prepare to receive on one side; accept, receive the send
// right, send the 16-byte header and the 130-byte block, deallocate and flush on the other.
// The verb entries are found by name beside them.
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>

#include "appc/appc_module.h"
#include "appc/return_codes.h"
#include "shared/byte_order.h"
#include "test_dirs.h"
#include "test_node.h"

using namespace qv::appc;

namespace {

// The library from the build folder, loaded as the programs load it.
qv::appc::AppcModule loadedLibrary() {
    setenv("QUORVANE_APPC_LIBRARY", (qvtest::binDir() + "/libqvappc.so").c_str(), 1);
    qv::appc::AppcModule module;
    EXPECT_TRUE(module.load()) << module.error();
    EXPECT_TRUE(module.entries().hasCpic());
    EXPECT_TRUE(module.entries().hasVerbs());
    return module;
}

struct Received {
    int32_t rc = -1, dataReceived = -1, length = -1, status = -1;
};

Received receive(const AppcEntries& cpic, const uint8_t* id, uint8_t* buffer, int32_t requested) {
    Received r;
    int32_t requestToSend = -1;
    cpic.cmrcv(id, buffer, &requested, &r.dataReceived, &r.length, &r.status, &requestToSend, &r.rc);
    return r;
}

// The agent's side: one accepted conversation answered with a header and a block.
std::vector<int32_t> answerOneClient(const AppcEntries& cpic, const std::vector<uint8_t>& header, const std::vector<uint8_t>& block) {
    std::vector<int32_t> codes;
    uint8_t id[8];
    int32_t rc = -1;
    cpic.cmaccp(id, &rc);
    codes.push_back(rc);
    uint8_t request[32];
    const Received r = receive(cpic, id, request, 32);
    codes.push_back(r.rc);
    codes.push_back(r.status);
    int32_t requestToSend = 0;
    for (const std::vector<uint8_t>* part : {&header, &block}) {
        const int32_t length = int32_t(part->size());
        cpic.cmsend(id, part->data(), &length, &requestToSend, &rc);
        codes.push_back(rc);
    }
    cpic.cmdeal(id, &rc);
    codes.push_back(rc);
    cpic.cmflus(id, &rc);
    codes.push_back(rc);
    return codes;
}

TEST(AppcCpicEntries, CarryTheHandOffExchangeOnOneNode) {
    qvtest::TestNode node;
    ASSERT_TRUE(node.startInOwnDirectories(qvtest::nodeConfig("NETA.WKS1", "tp QUORVANE\n")));
    const AppcModule module = loadedLibrary();
    ASSERT_TRUE(module.loaded());
    const AppcEntries& cpic = module.entries();
    setenv("QUORVANE_APPC_TP", "QUORVANE", 1);

    std::vector<uint8_t> header(16), block(130);
    for (size_t i = 0; i < header.size(); ++i) header[i] = uint8_t(0x50 + i);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i);
    auto agent = std::async(std::launch::async, answerOneClient, std::cref(cpic), header, block);

    uint8_t id[8];
    const uint8_t blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    uint8_t tpField[64];
    std::fill(std::begin(tpField), std::end(tpField), ' ');
    std::copy_n("QUORVANE", 8, tpField);
    const std::string lu = "NETA.WKS1";
    const int32_t luLength = 9, tpLength = 8, modeLength = 8;
    const int32_t mapped = 1, sendAndFlush = 1, receiveAndWait = 0, syncNone = 0, deallocateFlush = 1;
    int32_t rc = -1;
    cpic.cminit(id, blanks, &rc);
    ASSERT_EQ(rc, CM_OK);
    struct Step {
        const char* call;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"cmspln", [&] { cpic.cmspln(id, reinterpret_cast<const uint8_t*>(lu.data()), &luLength, &rc); }},
        {"cmstpn", [&] { cpic.cmstpn(id, tpField, &tpLength, &rc); }},
        {"cmsmn", [&] { cpic.cmsmn(id, reinterpret_cast<const uint8_t*>("#INTER  "), &modeLength, &rc); }},
        {"cmsct", [&] { cpic.cmsct(id, &mapped, &rc); }},
        {"cmsst", [&] { cpic.cmsst(id, &sendAndFlush, &rc); }},
        {"cmsrt", [&] { cpic.cmsrt(id, &receiveAndWait, &rc); }},
        {"cmssl", [&] { cpic.cmssl(id, &syncNone, &rc); }},
        {"cmsdt", [&] { cpic.cmsdt(id, &deallocateFlush, &rc); }},
        {"cmallc", [&] { cpic.cmallc(id, &rc); }},
        {"cmptr", [&] { cpic.cmptr(id, &rc); }},
    };
    for (const Step& step : steps) {
        rc = -1;
        step.run();
        ASSERT_EQ(rc, CM_OK) << step.call;
    }

    std::vector<uint8_t> gotHeader(16);
    const Received first = receive(cpic, id, gotHeader.data(), 10);
    EXPECT_EQ(first.rc, CM_OK);
    EXPECT_EQ(first.dataReceived, CM_INCOMPLETE_DATA_RECEIVED);
    const Received rest = receive(cpic, id, gotHeader.data() + first.length, 16 - first.length);
    EXPECT_EQ(rest.rc, CM_OK);
    EXPECT_EQ(rest.dataReceived, CM_COMPLETE_DATA_RECEIVED);
    EXPECT_EQ(gotHeader, header);
    std::vector<uint8_t> gotBlock(130);
    const Received blockRead = receive(cpic, id, gotBlock.data(), 130);
    EXPECT_EQ(blockRead.rc, CM_OK);
    EXPECT_EQ(blockRead.length, 130);
    EXPECT_EQ(gotBlock, block);
    EXPECT_EQ(receive(cpic, id, gotBlock.data(), 130).rc, CM_DEALLOCATED_NORMAL);
    cpic.cmdeal(id, &rc);
    EXPECT_EQ(rc, CM_PROGRAM_PARAMETER_CHECK) << "the partner's deallocation ended the conversation";

    ASSERT_EQ(agent.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const std::vector<int32_t> agentCodes = agent.get();
    // cmaccp, cmrcv (no data, the send right), cmsend 16, cmsend 130, cmdeal, then cmflus
    // on the deallocated conversation.
    EXPECT_EQ(agentCodes, (std::vector<int32_t>{CM_OK, CM_OK, CM_SEND_RECEIVED, CM_OK, CM_OK, CM_OK, CM_PROGRAM_PARAMETER_CHECK}));
}

TEST(AppcCpicEntries, MissingArgumentsAndAMissingProgramNameAreRefused) {
    const AppcModule module = loadedLibrary();
    ASSERT_TRUE(module.loaded());
    const AppcEntries& cpic = module.entries();
    unsetenv("QUORVANE_APPC_TP");
    uint8_t id[8] = {};
    int32_t rc = -1;
    cpic.cmaccp(id, &rc);
    EXPECT_EQ(rc, CM_PRODUCT_SPECIFIC_ERROR);
    cpic.cmspln(id, reinterpret_cast<const uint8_t*>("A.B"), nullptr, &rc);
    EXPECT_EQ(rc, CM_PROGRAM_PARAMETER_CHECK);
    cpic.cmsct(id, nullptr, &rc);
    EXPECT_EQ(rc, CM_PROGRAM_PARAMETER_CHECK);
    int32_t requested = 8;
    cpic.cmrcv(id, id, &requested, nullptr, nullptr, nullptr, nullptr, &rc);
    EXPECT_EQ(rc, CM_PROGRAM_PARAMETER_CHECK);
    cpic.cminit(nullptr, id, &rc);
    EXPECT_EQ(rc, CM_PROGRAM_PARAMETER_CHECK);
    cpic.cmdeal(id, nullptr);  // no return code to give, and no crash
}

TEST(AppcVerbEntries, AreLoadableByNameAndAnswerWithoutANode) {
    const AppcModule module = loadedLibrary();
    ASSERT_TRUE(module.entries().hasVerbs());
    const auto [appc, acssvc, lend, takeBack] =
        std::tuple(module.entries().appc, module.entries().acssvc, module.entries().lend, module.entries().takeBack);

    // No node serves this test's runtime directory: the verbs answer the primary return
    // code 0xF012, stored big-endian, which the processor reads as 0x12F0.
    uint8_t define[382] = {0x30, 0x00, 1};
    std::fill_n(define + 18, 64, 0x40);
    define[18] = 0xC1;
    appc(define);
    EXPECT_EQ(qv::getU16Le(define + 4), 0x12F0);

    uint8_t field[8] = {'N', 'E', 'T', 'A', '@', 'L', 'U', '1'};
    const uint32_t handle = lend(field, sizeof field);
    uint8_t convert[22] = {0x1A, 0x00, 1};
    convert[12] = sizeof field;
    qv::putU32Le(convert + 14, handle);
    qv::putU32Le(convert + 18, handle);
    acssvc(convert);
    EXPECT_EQ(qv::getU16Le(convert + 4), 0x12F0);
    takeBack(handle);
}

}  // namespace
