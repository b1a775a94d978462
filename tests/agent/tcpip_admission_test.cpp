// Whom the TCP/IP service admits, with the real listener and stand-in conn programs:
// a peer outside the allow-list is closed before any conn program starts and counted;
// at the session limit a further TCP/IP peer gets the hand-off failure while the named
// pipe still hands off, and a session that ends makes room again; the block ledger's
// admission count and the heap room TCP/IP leaves to the named pipe.
#include <gtest/gtest.h>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <vector>

#include "agent/block_ledger.h"
#include "agent/service_thread.h"
#include "handoff_fixture.h"

namespace qv {
namespace {

using qvtest::eventually;

TEST_F(HoldingConnProgram, APeerOutsideTheAllowListIsClosedBeforeAnyConnProgramStarts) {
    // Baseline taken before the service starts, for comparing after the stop.
    const size_t heapFree = runtime.heap().freeBytes();
    const uint16_t port = qvtest::freeTcpPort();
    // The allow-list is set before startTcpip so that it applies to this start. The loopback peer
    // is in neither network.
    allowList = {"10.0.0.0/8", "fd00::/8"};
    startTcpip(port);
    UniqueFd refused = qvtest::connectTcpWithin(port, WAIT_MS);
    ASSERT_TRUE(refused);
    // The refused peer gets no header at all, not even a failure code.
    EXPECT_TRUE(qvtest::peerClosesWithoutData(refused.get(), WAIT_MS)) << "no hand-off answer at all";
    EXPECT_TRUE(eventually([&] { return services->tcpipAdmission().notAllowed == 1; }, WAIT_MS));
    EXPECT_EQ(sessions(Service::TcpIp), 0);
    EXPECT_EQ(context.blocks->admittedSessions(Service::TcpIp), 0) << "no conn program was started";
    // The description lists the allow-list joined by ", " and the refusal count.
    const std::string line = describeTcpipAdmission(services->tcpipAdmission());
    EXPECT_NE(line.find("10.0.0.0/8, fd00::/8"), std::string::npos) << line;
    EXPECT_NE(line.find("1 not allowed"), std::string::npos) << line;

    // The local machine, allowed again, connects as before.
    request(SVC_STOP_TCPIP);
    EXPECT_EQ(runtime.heap().freeBytes(), heapFree) << "the refused peer's block went back";
    // A host name also works as an allow-list entry.
    allowList = {"localhost"};
    startTcpip(port);
    UniqueFd admitted = qvtest::connectTcpWithin(port, WAIT_MS);
    const Reply reply = readReply(admitted.get());
    ASSERT_EQ(reply.code, HANDOFF_TCPIP_READY);
    const pid_t holder = heldBy(reply, admitted.get());
    ASSERT_GT(holder, 1);
    EXPECT_EQ(services->tcpipAdmission().notAllowed, 0u) << "counted since the service started";
    // This conn program waits to be killed, so killing it is what ends the session.
    kill(holder, SIGKILL);
    EXPECT_TRUE(eventually([&] { return sessions(Service::TcpIp) == 0; }, WAIT_MS));
}

TEST_F(HoldingConnProgram, AtTheSessionLimitTcpipIsRefusedWhileTheNamedPipeHandsOff) {
    constexpr int LIMIT = 2;
    // The limit is set before the start so that the listener uses it.
    config.tcpipMaxSessions = LIMIT;
    const uint16_t port = qvtest::freeTcpPort();
    request(SVC_START_NPIPE);
    startTcpip(port);

    std::vector<UniqueFd> clients;
    std::vector<pid_t> holders;
    for (int i = 0; i < LIMIT; ++i) {
        clients.push_back(qvtest::connectTcpWithin(port, WAIT_MS));
        const Reply reply = readReply(clients.back().get());
        ASSERT_EQ(reply.code, HANDOFF_TCPIP_READY) << "connection " << i;
        holders.push_back(heldBy(reply, clients.back().get()));
        ASSERT_GT(holders.back(), 1);
    }
    // The third peer is over the limit: it gets a header with the failure code and length 0, then
    // the agent closes the socket.
    UniqueFd over = qvtest::connectTcpWithin(port, WAIT_MS);
    const Reply refused = readReply(over.get());
    EXPECT_EQ(refused.code, HANDOFF_TCPIP_FAILED);
    EXPECT_EQ(refused.length, 0u);
    EXPECT_TRUE(qvtest::peerClosesWithoutData(over.get(), WAIT_MS));
    EXPECT_EQ(services->tcpipAdmission().overLimit, 1u);
    EXPECT_EQ(context.blocks->admittedSessions(Service::TcpIp), LIMIT);

    // The named pipe's sessions are not counted against the TCP/IP limit.
    const PipeRequest sent = sendPipeRequest();
    ASSERT_TRUE(sent.client);
    const Reply pipeReply = readReply(sent.client.get());
    ASSERT_EQ(pipeReply.code, HANDOFF_PIPE_READY) << "the named pipe has its own room";
    const pid_t pipeHolder = heldBy(pipeReply, -1);

    // A session that ends makes room for the next peer.
    ASSERT_EQ(kill(holders[0], SIGKILL), 0);
    // The slot comes back only once the agent notices the program's end, so the check is polled.
    ASSERT_TRUE(eventually([&] { return context.blocks->admittedSessions(Service::TcpIp) == LIMIT - 1; }, WAIT_MS));
    UniqueFd next = qvtest::connectTcpWithin(port, WAIT_MS);
    const Reply nextReply = readReply(next.get());
    ASSERT_EQ(nextReply.code, HANDOFF_TCPIP_READY);
    holders[0] = heldBy(nextReply, next.get());
    // Killing every holder lets both session counts and the ledger fall to zero.
    for (const pid_t pid : holders) kill(pid, SIGKILL);
    kill(pipeHolder, SIGKILL);
    EXPECT_TRUE(eventually([&] { return sessions(Service::TcpIp) == 0 && sessions(Service::NamedPipe) == 0; }, WAIT_MS));
    EXPECT_TRUE(eventually([&] { return context.blocks->admittedSessions(Service::TcpIp) == 0; }, WAIT_MS));
}

// True when this machine has the IPv6 loopback address.
bool ipv6LoopbackPresent() {
    // Binding to ::1 succeeds only when the address is configured. The probe closes when it goes
    // out of scope.
    UniqueFd probe(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    return probe && bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// A client of the IPv6 loopback, once the listener takes it (bounded); empty otherwise.
UniqueFd connectIpv6Loopback(uint16_t port) {
    UniqueFd client;
    // Each attempt uses a fresh socket and closes it on failure, so a failed connect never leaves
    // a socket open for the next try.
    eventually(
        [&] {
            client.reset(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            if (client && connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                return true;
            client.reset();
            return false;
        },
        WAIT_MS);
    return client;
}

TEST_F(HoldingConnProgram, AnIpv6PeerIsAdmittedByItsNetworkAndNamedByItsAddress) {
    if (!ipv6LoopbackPresent()) GTEST_SKIP() << "no IPv6 loopback here";
    const uint16_t port = qvtest::freeTcpPort();
    // This allows only the IPv4 loopback network, which does not contain ::1.
    allowList = {"127.0.0.0/8"};
    startTcpip(port);
    UniqueFd refused = connectIpv6Loopback(port);
    ASSERT_TRUE(refused) << "the listener on every address takes IPv6 clients";
    EXPECT_TRUE(qvtest::peerClosesWithoutData(refused.get(), WAIT_MS)) << "::1 is not in 127.0.0.0/8";
    request(SVC_STOP_TCPIP);

    // Only the single address ::1 is allowed now, so an IPv4 loopback peer is refused.
    allowList = {"::1/128"};
    startTcpip(port);
    UniqueFd admitted = connectIpv6Loopback(port);
    ASSERT_TRUE(admitted);
    const Reply reply = readReply(admitted.get());
    ASSERT_EQ(reply.code, HANDOFF_TCPIP_READY);
    // With no host part, the name is the bare IPv6 address.
    EXPECT_EQ(decodeBlock(reply.block.data()).nameText(), "::1");
    const pid_t holder = heldBy(reply, admitted.get());
    ASSERT_GT(holder, 1);
    UniqueFd ipv4 = qvtest::connectTcpWithin(port, WAIT_MS);
    ASSERT_TRUE(ipv4) << "IPv4 clients reach the same listener";
    EXPECT_TRUE(qvtest::peerClosesWithoutData(ipv4.get(), WAIT_MS)) << "127.0.0.1 is not in ::1/128";
    kill(holder, SIGKILL);
    EXPECT_TRUE(eventually([&] { return sessions(Service::TcpIp) == 0; }, WAIT_MS));
}

TEST(BlockLedgerAdmission, CountsUpToTheLimitOnceEachAndTcpipAndAppcLeaveRoomForTheNamedPipe) {
    AgentRuntime runtime;
    ASSERT_EQ(runtime.open(), 0);
    // The ledger creates blocks in the runtime's heap and counts sessions in its counters area.
    BlockLedger ledger(runtime.heap(), runtime.countersOffset());
    std::optional<BlockTicket> first = ledger.create(KIND_TCPIP, Service::TcpIp);
    std::optional<BlockTicket> second = ledger.create(KIND_TCPIP, Service::TcpIp);
    ASSERT_TRUE(first && second);
    // admit(ticket, limit) counts the ticket while the service is under the limit, so with a limit
    // of 1 only one ticket gets in.
    EXPECT_TRUE(ledger.admit(*first, 1));
    EXPECT_TRUE(ledger.admit(*first, 1)) << "a ticket is counted once";
    // The second ticket is refused because the first already fills the limit of 1, and its
    // admitted flag stays false.
    EXPECT_FALSE(ledger.admit(*second, 1));
    EXPECT_FALSE(second->admitted);
    ledger.release(*second);  // not admitted: nothing to give back
    EXPECT_EQ(ledger.admittedSessions(Service::TcpIp), 1);
    // Releasing an admitted ticket lowers the count.
    ledger.release(*first);
    EXPECT_EQ(ledger.admittedSessions(Service::TcpIp), 0);
    EXPECT_FALSE(ledger.admit(*second, 0)) << "a limit of 0 admits nobody";

    // TCP/IP and APPC blocks stop where the named pipe's reserve begins; named-pipe blocks go on.
    std::vector<BlockTicket> tcpip;
    while (std::optional<BlockTicket> made = ledger.create(KIND_TCPIP, Service::TcpIp)) tcpip.push_back(*made);
    // Creation stops while at least the named pipe's reserve of blocks is still free.
    EXPECT_GE(runtime.heap().freeBytes(), BLOCK_HEAP_ROOM * NPIPE_RESERVED_BLOCKS);
    EXPECT_FALSE(ledger.create(KIND_APPC, Service::Appc));
    // Reclaiming one block gives back exactly one block's room.
    ASSERT_TRUE(ledger.reclaim(tcpip.back()));
    EXPECT_TRUE(ledger.create(KIND_APPC, Service::Appc)) << "APPC takes the room TCP/IP gave back";
    // A second APPC block fails, because only one block's room was returned.
    EXPECT_FALSE(ledger.create(KIND_APPC, Service::Appc));
    int pipeBlocks = 0;
    while (ledger.create(KIND_NPIPE, Service::NamedPipe)) ++pipeBlocks;
    // Named-pipe blocks can use the reserve, so at least NPIPE_RESERVED_BLOCKS more of them fit.
    EXPECT_GE(pipeBlocks, int(NPIPE_RESERVED_BLOCKS));
}

}  // namespace
}  // namespace qv
