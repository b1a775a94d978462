// Hand-offs through the agent's listeners with raw clients speaking bytes, and the
// service thread that starts and stops them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include "agent/agent_messages.h"
#include "agent/agent_runtime.h"
#include "agent/pipe_listener.h"
#include "agent/service_thread.h"
#include "agent/tcpip_listener.h"
#include "platform/named_pipe.h"
#include "platform/tone.h"
#include "agent_test_support.h"
#include "handoff_fixture.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"
#include "test_dirs.h"

namespace qv {
namespace {

using qvtest::eventually;

// The block's pipe name holds the pid of the process that answers on that pipe.
pid_t pidServingPipe(const std::string& pipeName) {
    // Opens the named pipe within WAIT_MS, writes "hello" and waits up to 2000 ms for at most 64
    // bytes. It returns -1 when any step fails or the answer lacks the "ECHO " prefix. Otherwise
    // it returns the pid the answer carries, so "ECHO 4321 hello" gives 4321.
    UniqueFd pipe = qvtest::openPipeWithin(pipeName, WAIT_MS);
    if (!pipe || !qvtest::writeText(pipe.get(), "hello")) return -1;
    const std::vector<uint8_t> answer = qvtest::readBytes(pipe.get(), 64, 2000);
    const std::string text(answer.begin(), answer.end());
    // rfind from position 0 can only match at the start, so this is a prefix test.
    if (text.rfind("ECHO ", 0) != 0) return -1;
    // Skipping the five characters of "ECHO " leaves the pid digits, and atoi stops at the space
    // that follows them.
    return pid_t(std::atoi(text.c_str() + 5));
}

TEST_F(Handoff, NamedPipeRequestGetsReadyHeaderAndBlockNamingTheConnProgramsPipe) {
    // The assertion below relies on running() already showing the service once request() returns.
    request(SVC_START_NPIPE);
    ASSERT_TRUE(services->running().npipe);
    UniqueFd client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(client);
    ASSERT_TRUE(qvtest::writeBytes(client.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));

    const Reply reply = readReply(client.get());
    EXPECT_EQ(reply.code, HANDOFF_PIPE_READY);
    // The header's length field is the size of the block that follows it on the pipe.
    EXPECT_EQ(reply.length, CONNECTION_BLOCK_SIZE);
    ASSERT_EQ(reply.block.size(), CONNECTION_BLOCK_SIZE);
    EXPECT_TRUE(hasBlockSignature(reply.block.data()));
    const ConnectionBlock block = decodeBlock(reply.block.data());
    EXPECT_EQ(block.kind, KIND_NPIPE);
    // A named-pipe block carries no descriptor, because the conn program creates and names its own
    // pipe.
    EXPECT_EQ(block.handle, 0);
    // sessionCounter is an absolute heap offset: the runtime's counters area plus the named-pipe
    // service's slot within it.
    EXPECT_EQ(block.sessionCounter, runtime.countersOffset() + sessionCounterOffset(Service::NamedPipe));
    // readyEvent sits BLOCK_READY_EVENT_AT bytes into the block, so subtracting that gives the
    // block's start.
    EXPECT_EQ(reply.param32, block.readyEvent - BLOCK_READY_EVENT_AT);  // the block's own offset

    const std::string name = block.nameText();
    // The name is the 16-character prefix followed by the conn program's pid written as seven
    // zero-padded digits, 23 characters in all.
    ASSERT_EQ(name.size(), std::strlen("\\PIPE\\QUORVANE\\P") + 7);
    EXPECT_EQ(name.substr(0, 16), "\\PIPE\\QUORVANE\\P");
    // The session is already counted when the reply arrives, because the conn program counts it
    // before it posts readyEvent.
    EXPECT_EQ(sessions(Service::NamedPipe), 1);
    // std::stoi reads the padded digits, so "0004321" gives 4321, which must equal the pid that
    // answers on that pipe.
    EXPECT_EQ(pidServingPipe(name), pid_t(std::stoi(name.substr(16))));
    // The echoing conn program ends after one message and uncounts its session, so the count falls
    // back to zero.
    EXPECT_TRUE(eventually([&] { return sessions(Service::NamedPipe) == 0; }, WAIT_MS));
    // The request, the hand-off (and the child's end), each posted from its own thread.
    EXPECT_TRUE(eventually([&] { return notes.count(AGM_STATUS_CHANGED) >= 2; }, WAIT_MS));
}

TEST_F(Handoff, TwoRequestsOnOneConnectionGiveTwoConnPrograms) {
    request(SVC_START_NPIPE);
    UniqueFd client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(client);
    std::vector<std::string> names;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(qvtest::writeBytes(client.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
        const Reply reply = readReply(client.get());
        ASSERT_EQ(reply.code, HANDOFF_PIPE_READY);
        ASSERT_EQ(reply.block.size(), CONNECTION_BLOCK_SIZE);
        names.push_back(decodeBlock(reply.block.data()).nameText());
    }
    // Each name carries its own program's pid, so two hand-offs on one client must name two
    // different pipes.
    EXPECT_NE(names[0], names[1]);
    const pid_t first = pidServingPipe(names[0]);
    const pid_t second = pidServingPipe(names[1]);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);

    // Closing this client lets the next one be served.
    client.reset();
    // A new client on the same server name gets served once the previous connection is closed.
    UniqueFd next = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(qvtest::writeBytes(next.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
    const Reply third = readReply(next.get());
    ASSERT_EQ(third.code, HANDOFF_PIPE_READY);
    EXPECT_GT(pidServingPipe(decodeBlock(third.block.data()).nameText()), 0);
}

TEST_F(Handoff, AnotherCodeIsDisconnectedWithoutAnswer) {
    request(SVC_START_NPIPE);
    // Each code other than HANDOFF_PIPE_REQUEST must be dropped, including a ready code that only
    // the agent itself sends.
    for (const uint32_t code : {uint32_t(0x5002), HANDOFF_TCPIP_READY, MSG_OPEN}) {
        UniqueFd client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
        ASSERT_TRUE(client);
        ASSERT_TRUE(qvtest::writeBytes(client.get(), qvtest::handoffRequest(code)));
        // std::hex prints the failing code in hexadecimal.
        EXPECT_TRUE(qvtest::peerClosesWithoutData(client.get(), WAIT_MS)) << std::hex << code;
    }
    // A bad request ends only that client's connection, and the listener keeps serving.
    EXPECT_TRUE(services->running().npipe);
}

TEST_F(Handoff, FullHeapAnswersPipeFailedAndTheSameClientIsServedOnceThereIsRoom) {
    request(SVC_START_NPIPE);
    UniqueFd client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(client);
    // Each offset is kept so that the whole heap can be given back later, leaving no block room in
    // between.
    std::vector<uint32_t> filler;
    while (std::optional<uint32_t> taken = runtime.heap().allocate(8)) filler.push_back(*taken);

    std::vector<uint8_t> sent = qvtest::handoffRequest(HANDOFF_PIPE_REQUEST);
    putU16Le(sent.data() + 8, 0x1234);  // a field the reply does not set comes back as sent
    ASSERT_TRUE(qvtest::writeBytes(client.get(), sent));
    // The reply is the 16-byte header alone, with the failure code and length 0.
    const Reply failed = readReply(client.get());
    EXPECT_EQ(failed.code, HANDOFF_PIPE_FAILED);
    EXPECT_EQ(failed.length, 0u);
    EXPECT_EQ(getU16Le(failed.header.data() + 8), 0x1234);
    EXPECT_TRUE(failed.block.empty());

    // Freeing the filler restores room. The same connection then gets a ready reply, which shows
    // that a failure does not close the client.
    for (const uint32_t offset : filler) runtime.heap().free(offset);
    ASSERT_TRUE(qvtest::writeBytes(client.get(), qvtest::handoffRequest(HANDOFF_PIPE_REQUEST)));
    const Reply ready = readReply(client.get());
    ASSERT_EQ(ready.code, HANDOFF_PIPE_READY);
    EXPECT_GT(pidServingPipe(decodeBlock(ready.block.data()).nameText()), 0);
}

TEST_F(Handoff, TcpipClientGetsReadyAndBlockNamingThePeerThenTalksToTheConnProgram) {
    const uint16_t port = qvtest::freeTcpPort();
    startTcpip(port);
    ASSERT_TRUE(services->running().tcpip);
    UniqueFd client = qvtest::connectTcpWithin(port, WAIT_MS);
    ASSERT_TRUE(client);

    // No request is written on TCP/IP: the listener answers as soon as it accepts the connection.
    const Reply reply = readReply(client.get());
    EXPECT_EQ(reply.code, HANDOFF_TCPIP_READY);
    ASSERT_EQ(reply.block.size(), CONNECTION_BLOCK_SIZE);
    const ConnectionBlock block = decodeBlock(reply.block.data());
    EXPECT_EQ(block.kind, KIND_TCPIP);
    // The handle is the socket descriptor the conn program inherits, so it can be no lower than 3
    // once 0 to 2 are taken.
    EXPECT_GE(block.handle, 3);
    EXPECT_EQ(block.nameText(), describePeer(htonl(INADDR_LOOPBACK)));
    const std::string name = block.nameText();
    // The name is either the bare address or "host (address)".
    EXPECT_TRUE(name == "127.0.0.1" || name.ends_with(" (127.0.0.1)")) << name;
    EXPECT_EQ(sessions(Service::TcpIp), 1);

    // The agent has let go of the socket: the conn program answers on it.
    ASSERT_TRUE(qvtest::writeText(client.get(), "ping"));
    // The conn program answers "ECHO <pid> ping" on the same socket.
    const std::vector<uint8_t> echoed = qvtest::readBytes(client.get(), 64, WAIT_MS);
    const std::string text(echoed.begin(), echoed.end());
    EXPECT_TRUE(text.rfind("ECHO ", 0) == 0 && text.ends_with(" ping")) << text;
    // After its one echo, the conn program closes the socket and ends.
    EXPECT_TRUE(qvtest::peerClosesWithoutData(client.get(), WAIT_MS));
    EXPECT_TRUE(eventually([&] { return sessions(Service::TcpIp) == 0; }, WAIT_MS));
}

TEST(TcpipPeer, PortZeroBindsPort7000AndTheNameIsHostAndAddressOrTheAddressAlone) {
    // Port 0 and a value too large for 16 bits both fall back to 7000.
    EXPECT_EQ(listeningPort(0), 7000);
    EXPECT_EQ(listeningPort(0x10000), 7000);
    EXPECT_EQ(listeningPort(7123), 7123);
    // 192.0.2.1 (a documentation address) has no host name here.
    EXPECT_EQ(describePeer(htonl(0xC0000201)), "192.0.2.1");
    const std::string loopback = describePeer(htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(loopback == "127.0.0.1" || (loopback.ends_with(" (127.0.0.1)") && loopback.size() > 12)) << loopback;
}

TEST_F(Handoff, PortInUseShowsTheBindMessageOnceAndLeavesTcpipStopped) {
    // Binding port 0 lets the kernel choose a free port. getsockname reads that port back, and the
    // listening socket keeps it occupied for the agent's start.
    UniqueFd holder(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(holder.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder.get(), 1), 0);
    socklen_t size = sizeof address;
    getsockname(holder.get(), reinterpret_cast<sockaddr*>(&address), &size);

    // Clearing the log means only this start's tones are compared below.
    clearToneLog();
    startTcpip(ntohs(address.sin_port));
    // The failed bind stops the service by itself, with no stop request.
    ASSERT_TRUE(eventually([&] { return !services->running().tcpip; }, WAIT_MS));
    ASSERT_TRUE(eventually([&] { return notes.count(AGM_SHOW_ERROR) >= 1; }, WAIT_MS));
    EXPECT_EQ(notes.texts(AGM_SHOW_ERROR), std::vector<std::string>{TCPIP_BIND_FAILED_TEXT});
    EXPECT_EQ(toneLog(), (std::vector<Tone>{Tone{60, 100}}));
    // Once TCP/IP is stopped, the menu offers to enable it again.
    EXPECT_EQ(computeMenuState(services->running(), services->availability()).enableTcpip, true);
}

TEST_F(Handoff, StopEndsEachListenerWhereverItWaitsAndHandedOffConnectionsGoOn) {
    const uint16_t port = qvtest::freeTcpPort();
    request(SVC_START_NPIPE);
    startTcpip(port);
    // A handed-off TCP/IP connection whose conn program is still waiting for its client's message.
    UniqueFd handed = qvtest::connectTcpWithin(port, WAIT_MS);
    // A ready reply means a conn program now holds this socket.
    ASSERT_EQ(readReply(handed.get()).code, HANDOFF_TCPIP_READY);
    // The pipe listener waits in a read from a connected client.
    UniqueFd waiting = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
    ASSERT_TRUE(waiting);

    request(SVC_STOP_NPIPE);
    request(SVC_STOP_TCPIP);
    // RunningServices{} has every service false.
    EXPECT_EQ(services->running(), RunningServices{});
    // Stopping breaks the listener out of its blocked read and closes the waiting client.
    EXPECT_TRUE(qvtest::peerClosesWithoutData(waiting.get(), WAIT_MS));
    Status status;
    EXPECT_FALSE(openPipe(PIPE_SERVER_NAME, &status, 100));
    // The port no longer accepts connections because the listening socket is closed.
    EXPECT_FALSE(qvtest::connectTcpWithin(port, 200));

    // The handed-off connection does not depend on the listener: its conn program still answers.
    ASSERT_TRUE(qvtest::writeText(handed.get(), "still here"));
    const std::vector<uint8_t> echoed = qvtest::readBytes(handed.get(), 64, WAIT_MS);
    EXPECT_TRUE(std::string(echoed.begin(), echoed.end()).ends_with(" still here"));
}

TEST_F(Handoff, RequestsAreHandledInPostingOrderAndRepeatsChangeNothing) {
    // All five codes are queued before any is handled. waitUntilIdle then waits for the queue to
    // drain.
    for (const uint32_t code : {SVC_START_NPIPE, SVC_START_NPIPE, SVC_STOP_NPIPE, SVC_STOP_NPIPE, SVC_START_NPIPE})
        services->post(code, config);
    ASSERT_TRUE(services->waitUntilIdle(WAIT_MS));
    // The last request in the sequence is a start, so the pipe service ends up running.
    EXPECT_TRUE(services->running().npipe);
    // Each of the five requests posts a status change, repeats included.
    EXPECT_EQ(notes.count(AGM_STATUS_CHANGED), 5);
    // AGM_SERVICE_READY is posted only once over the whole sequence.
    EXPECT_EQ(notes.count(AGM_SERVICE_READY), 1);
}

class HandoffWithoutConnProgram : public Handoff {
    // A conn program that does not exist makes its start fail.
    const char* connProgram() const override { return "no-such-conn-program"; }
};

TEST_F(HandoffWithoutConnProgram, AConnProgramThatCannotStartIsAnsweredAtOnceAndItsBlockReclaimed) {
    // sendPipeRequest records the client, the moment it sent the request and the heap's free bytes
    // before the hand-off.
    const PipeRequest sent = sendPipeRequest();
    ASSERT_TRUE(sent.client);
    EXPECT_EQ(readReply(sent.client.get()).code, HANDOFF_PIPE_FAILED);
    // The failure comes well before the 30-second ready wait, because the start itself fails.
    EXPECT_LT(std::chrono::steady_clock::now() - sent.sentAt, std::chrono::seconds(5));
    // Equal free bytes show that the block was given back.
    EXPECT_EQ(runtime.heap().freeBytes(), sent.heapFreeBefore);
}

TEST_F(Handoff, AppcStartIsReportedMissingOnceAndNothingRuns) {
    // The stop that follows the failed start has nothing to end.
    request(SVC_START_APPC);
    request(SVC_STOP_APPC);
    EXPECT_EQ(notes.count(AGM_APPC_MISSING), 1);
    // The missing APPC support is remembered in availability.
    EXPECT_FALSE(services->availability().appc);
    EXPECT_EQ(services->running(), RunningServices{});
}

TEST_F(Handoff, StartingAndStoppingEachListenerManyTimesLeaksNoDescriptorAndNoThread) {
    const uint16_t port = qvtest::freeTcpPort();
    // One round first, so that anything made once per process already exists.
    request(SVC_START_NPIPE);
    startTcpip(port);
    request(SVC_STOP_NPIPE);
    request(SVC_STOP_TCPIP);
    // Conn programs of earlier tests end by themselves; their watchers go with them.
    ASSERT_TRUE(eventually([] { return qvtest::childProcesses().empty(); }, WAIT_MS));
    // These baselines are taken after the warm-up round, so lazily created resources are not
    // counted as leaks.
    const int descriptors = qvtest::openDescriptorCount();
    const int threads = qvtest::threadCount();
    const size_t heapFree = runtime.heap().freeBytes();
    for (int round = 0; round < 50; ++round) {
        request(SVC_START_NPIPE);
        startTcpip(port);
        // The fields are in the order npipe, tcpip, appc.
        ASSERT_EQ(services->running(), (RunningServices{true, true, false}));
        UniqueFd client;
        // Rounds 0, 10, 20, 30 and 40 stop the pipe listener while it reads from a connected
        // client.
        if (round % 10 == 0) {  // now and then with a listener reading from a connected client
            client = qvtest::openPipeWithin(PIPE_SERVER_NAME, WAIT_MS);
            ASSERT_TRUE(client);
        }
        request(SVC_STOP_NPIPE);
        request(SVC_STOP_TCPIP);
    }
    // After 50 rounds, descriptors, threads and heap room must all match the baselines exactly.
    EXPECT_EQ(qvtest::openDescriptorCount(), descriptors);
    EXPECT_EQ(qvtest::threadCount(), threads);
    EXPECT_EQ(runtime.heap().freeBytes(), heapFree);
}

}  // namespace
}  // namespace qv
