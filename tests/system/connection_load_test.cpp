// Fifty TCP/IP clients at once through the real qvagent, each served by a real qvconn
// of its own (offscreen). Every client opens a dialog with a combination box and drives
// 2,000 round trips through it: an item appended and then selected, which qvconn reports
// as an event naming the item's number, so each client sees at once whether an update or
// an event was lost or came out of order. Then every client closes its connection;
// every qvconn must end, the TCP/IP session count come back to 0 and the shared heap
// hold again exactly the allocations it held before the load.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "agent/tcpip_listener.h"
#include "agent_process.h"
#include "agent_test_support.h"
#include "platform/shared_heap.h"
#include "qvconn_harness.h"
#include "shared/message_codes.h"
#include "test_waits.h"

namespace {

constexpr int CONNECTIONS = 50;
constexpr int ROUND_TRIPS = 2000;
// Round trips a client sends ahead of the events that answer them.
constexpr int IN_FLIGHT = 32;
// Generous bounds for 50 sanitized Qt programs on two cores; a run takes far less.
constexpr int HANDOFF_WAIT_MS = 90000;
constexpr int STEP_WAIT_MS = 60000;
constexpr uint16_t DIALOG_ID = 1001;
constexpr uint16_t BOX_ID = 20;

// What the clients share: a limit on hand-offs in progress, so that no connect waits
// for a full listen backlog (a refused SYN is retried only after a second or more), the
// count of clients with their dialog open and of those that gave up before it, and the
// signal that lets them start their round trips once all of them are connected.
struct LoadRun {
    uint32_t port = 0;
    std::counting_semaphore<qv::TCPIP_BACKLOG> handoffs{qv::TCPIP_BACKLOG};
    std::atomic<int> opened{0};
    std::atomic<int> failedToOpen{0};
    std::shared_future<void> go;
};

// One client's connection: the hand-off's block, then qvconn on the same socket.
struct Client {
    std::unique_ptr<qvtest::ClientEnd> end;
    qv::ConnectionBlock block;
};

std::string describe(const qv::Message& message) {
    return "code " + std::to_string(message.header.code) + " id " + std::to_string(message.header.param16) + " \"" +
           message.text() + "\"";
}

// Connects and reads the agent's hand-off reply; "" when qvconn is ready, else why not.
std::string handOff(uint32_t port, Client& client) {
    qv::UniqueFd socket = qvtest::connectTcpWithin(uint16_t(port), STEP_WAIT_MS);
    if (!socket) return "no connection to the agent";
    client.end = std::make_unique<qvtest::ClientEnd>(std::move(socket), qv::Framing::TcpIp);
    qv::Message reply;
    if (!client.end->receive(reply, HANDOFF_WAIT_MS)) return "no hand-off reply";
    if (reply.header.code != qv::HANDOFF_TCPIP_READY || reply.payload.size() < qv::CONNECTION_BLOCK_SIZE)
        return "hand-off reply " + describe(reply);
    client.block = qv::decodeBlock(reply.payload.data());
    return {};
}

// The connection's title, a dialog with one combination box, and its first item: a box
// counts as filled by the client (and reports selections) from its second item on. (A
// list box would lay out all its items again at every selection: thousands of them
// would make the run long, not the test better.)
std::string openDialog(qvtest::ClientEnd& client, int number) {
    std::vector<qv::Message> messages = {
        qv::makeBareTextMessage(qv::MSG_OPEN, "Load client " + std::to_string(number)),
        qv::makeEmptyMessage(qv::MSG_DLG_BEGIN),
        qvtest::dialogItem("1", "DIALOG", DIALOG_ID, "Load", "10 10 160 120"),
        qvtest::dialogItem("0", "COMBOBOX", BOX_ID, "", "10 10 140 100"),
        qv::makeEmptyMessage(qv::MSG_DLG_SHOW),
        qv::makeTextMessage(qv::MSG_CTL_SET, "row 0", BOX_ID, DIALOG_ID)};
    for (const qv::Message& message : messages) {
        if (!client.send(message)) return "the dialog could not be sent";
    }
    qv::Message answer;
    if (!client.receive(answer, STEP_WAIT_MS)) return "no answer to the dialog";
    if (answer.header.code != qv::MSG_EVENT || answer.header.param16 != DIALOG_ID || answer.text() != "DIALOGOPENING")
        return "the dialog was answered with " + describe(answer);
    return {};
}

// Round trip n appends "row n" and selects it, the box's item n + 1; qvconn answers
// "ITEMSELECTED n+1". A lost append leaves nothing to select, so its event never comes.
std::string driveRoundTrips(qvtest::ClientEnd& client) {
    int sent = 0;
    int answered = 0;
    while (answered < ROUND_TRIPS) {
        for (; sent < ROUND_TRIPS && sent - answered < IN_FLIGHT; ++sent) {
            const std::string item = std::to_string(sent + 2);
            if (!client.send(qv::makeTextMessage(qv::MSG_CTL_SET, "row " + std::to_string(sent + 1), BOX_ID, DIALOG_ID)) ||
                !client.send(qv::makeTextMessage(qv::MSG_CTL_SELECT, item, BOX_ID, DIALOG_ID)))
                return "round trip " + std::to_string(sent + 1) + " could not be sent";
        }
        qv::Message event;
        ++answered;
        if (!client.receive(event, STEP_WAIT_MS)) return "the event of round trip " + std::to_string(answered) + " never came";
        const std::string expected = "ITEMSELECTED " + std::to_string(answered + 1);
        if (event.header.code != qv::MSG_EVENT || event.header.param16 != BOX_ID || event.text() != expected)
            return "round trip " + std::to_string(answered) + " was answered with " + describe(event);
    }
    return {};
}

// MSG_CLOSE, answered with MSG_CLOSE and nothing else (the dialog's end is not reported
// on a closed connection), then the socket closed.
std::string closeConnection(qvtest::ClientEnd& client) {
    if (!client.send(qv::makeEmptyMessage(qv::MSG_CLOSE))) return "MSG_CLOSE could not be sent";
    qv::Message answer;
    if (!client.receive(answer, STEP_WAIT_MS)) return "no answer to MSG_CLOSE";
    if (answer.header.code != qv::MSG_CLOSE) return "MSG_CLOSE was answered with " + describe(answer);
    client.close();
    return {};
}

// One client of the load; "" when everything came back as sent.
std::string runClient(LoadRun& run, int number) {
    Client client;
    if (!run.handoffs.try_acquire_for(std::chrono::milliseconds(HANDOFF_WAIT_MS))) return "no turn to connect";
    std::string failure = handOff(run.port, client);
    run.handoffs.release();
    if (failure.empty()) failure = openDialog(*client.end, number);
    if (!failure.empty()) {
        ++run.failedToOpen;
        return failure;
    }
    ++run.opened;
    if (run.go.wait_for(std::chrono::milliseconds(HANDOFF_WAIT_MS)) != std::future_status::ready) return "never let go";
    failure = driveRoundTrips(*client.end);
    return failure.empty() ? closeConnection(*client.end) : failure;
}

uint16_t tcpipSessions(const qv::SharedHeap& heap, const qv::ConnectionBlock& block) {
    return qv::readSessionCount(heap.at(block.sessionCounter, 2));
}

TEST(ConnectionLoad, FiftyTcpIpClientsDriveTwoThousandRoundTripsEachAndLeaveNoQvconnAndAWholeHeap) {
    const auto started = std::chrono::steady_clock::now();
    LoadRun run;
    run.port = qvtest::freeTcpPort();
    qv::AgentConfig config = qvtest::tcpAgentConfig(run.port);
    // Room for every client, and for the first one's session until the agent has seen
    // its qvconn end.
    config.tcpipMaxSessions = CONNECTIONS + 1;
    qvtest::ChildProcess agent;
    ASSERT_TRUE(qvtest::startQvagent(agent, config)) << agent.errors();
    qv::SharedHeap heap;
    ASSERT_TRUE(heap.open().ok());
    ASSERT_TRUE(heap.attach().ok());

    // A first connection, opened and closed, leaves the heap as the load must leave it:
    // the session counters, the listener's record and the block it made for the next.
    Client first;
    ASSERT_EQ(handOff(run.port, first), "") << agent.errors();
    ASSERT_EQ(closeConnection(*first.end), "");
    ASSERT_TRUE(qvtest::eventually([&] { return qvtest::childProcesses(agent.pid()).empty(); }, STEP_WAIT_MS))
        << "the first qvconn did not end";
    EXPECT_EQ(tcpipSessions(heap, first.block), 0);
    const size_t heapUsedBefore = heap.usedBytes();

    std::promise<void> go;
    run.go = go.get_future().share();
    std::vector<std::string> failures(CONNECTIONS);
    std::vector<std::thread> clients;
    for (int i = 0; i < CONNECTIONS; ++i) clients.emplace_back([&, i] { failures[i] = runClient(run, i + 1); });

    // Every client has its own qvconn, all running at once, before the round trips begin.
    EXPECT_TRUE(qvtest::eventually([&] { return run.opened + run.failedToOpen == CONNECTIONS; }, HANDOFF_WAIT_MS));
    EXPECT_EQ(run.opened.load(), CONNECTIONS) << "dialogs opened";
    EXPECT_EQ(qvtest::childProcesses(agent.pid()).size(), size_t(run.opened.load()));
    EXPECT_EQ(tcpipSessions(heap, first.block), run.opened.load());
    const auto connected = std::chrono::steady_clock::now();
    go.set_value();
    for (std::thread& client : clients) client.join();
    const auto exchanged = std::chrono::steady_clock::now();
    for (int i = 0; i < CONNECTIONS; ++i) EXPECT_EQ(failures[i], "") << "client " << i + 1;

    EXPECT_TRUE(qvtest::eventually([&] { return qvtest::childProcesses(agent.pid()).empty(); }, STEP_WAIT_MS))
        << qvtest::childProcesses(agent.pid()).size() << " qvconn still running after their clients closed";
    EXPECT_EQ(tcpipSessions(heap, first.block), 0);
    EXPECT_TRUE(qvtest::eventually([&] { return heap.usedBytes() == heapUsedBefore; }, STEP_WAIT_MS))
        << heap.usedBytes() << " bytes used in the heap, " << heapUsedBefore << " before the load";
    EXPECT_TRUE(agent.running());
    EXPECT_EQ(agent.stop(SIGTERM), 0) << agent.errors();

    const auto seconds = [](auto span) { return std::chrono::duration<double>(span).count(); };
    std::printf("%d connections handed off and opened in %.1f s; %d round trips each in %.1f s; %.1f s in all\n",
                CONNECTIONS, seconds(connected - started), ROUND_TRIPS, seconds(exchanged - connected),
                seconds(std::chrono::steady_clock::now() - started));
}

}  // namespace
