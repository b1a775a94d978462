// A stand-in for qvconn in the agent's hand-off tests. It attaches to the shared heap
// by the offset argument, checks "$CONNBLK", counts its session, names its pipe
// "\PIPE\QUORVANE\P%07d" (named-pipe kind) and posts readyEvent. What it does then is
// chosen when it is built (STANDIN_MODE):
// - Echo: answers one message from the client on its transport with
//   "ECHO <pid> <message>" and ends, returning its count and its block;
// - NeverReady: ends at once with exit code 96, as qvconn does when it cannot attach;
// - Holding: answers one message on a TCP/IP socket as Echo does, then (either
//   kind) waits to be killed, at most HOLD_MS, and ends as Echo does;
// - Mute: reads its block but neither counts its session nor posts, and waits to be
//   killed (at most HOLD_MS), as a qvconn stuck before it attaches.
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/event_semaphore.h"
#include "platform/named_pipe.h"
#include "platform/shared_heap.h"
#include "shared/connection_block.h"

namespace {

enum class Mode { Echo, NeverReady, Holding, Mute };
constexpr Mode MODE = Mode::STANDIN_MODE;

constexpr int EXIT_NO_HEAP = 99;
constexpr int EXIT_NO_PIPE = 95;
// qvconn's exit code for an argument that names no block.
constexpr int EXIT_NO_BLOCK = 96;
constexpr int CLIENT_WAIT_MS = 5000;
constexpr int HOLD_MS = 60000;

// Waits for one message on `fd` and sends it back behind "ECHO <pid> ".
void echoOnce(int fd) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, CLIENT_WAIT_MS) <= 0) return;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    const std::string answer = "ECHO " + std::to_string(getpid()) + " " + std::string(buffer, size_t(n));
    send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || MODE == Mode::NeverReady) return EXIT_NO_BLOCK;
    qv::SharedHeap heap;
    if (!heap.open().ok() || !heap.attach().ok()) return EXIT_NO_HEAP;
    const uint32_t offset = uint32_t(std::strtoul(argv[1], nullptr, 10));
    uint8_t* bytes = heap.at(offset, qv::CONNECTION_BLOCK_SIZE);
    if (bytes == nullptr || !qv::hasBlockSignature(bytes)) return EXIT_NO_BLOCK;
    qv::ConnectionBlock block = qv::decodeBlock(bytes);
    if (MODE == Mode::Mute) {
        poll(nullptr, 0, HOLD_MS);
        heap.free(offset);
        return 0;
    }

    qv::PipeServer pipe;
    if (block.kind == qv::KIND_NPIPE) {
        char name[qv::BLOCK_NAME_SIZE];
        std::snprintf(name, sizeof name, "\\PIPE\\QUORVANE\\P%07d", int(getpid()));
        block.setName(name);
        qv::encodeBlock(block, bytes);
        if (!pipe.create(name).ok()) return EXIT_NO_PIPE;
    }
    uint8_t* counter = heap.at(block.sessionCounter, 2);
    uint8_t* sessionMark = heap.at(offset + uint32_t(qv::BLOCK_SESSION_MARK_AT), 4);
    qv::countBlockSession(counter, sessionMark);
    qv::EventSemaphore(reinterpret_cast<uint32_t*>(heap.at(block.readyEvent, 4))).post();

    if (MODE == Mode::Holding) {
        if (block.kind == qv::KIND_TCPIP) echoOnce(block.handle);
        poll(nullptr, 0, HOLD_MS);
    } else if (block.kind == qv::KIND_NPIPE) {
        qv::UniqueFd client = pipe.waitForClient(nullptr, CLIENT_WAIT_MS);
        if (client) echoOnce(client.get());
    } else if (block.kind == qv::KIND_TCPIP) {
        echoOnce(block.handle);
    }
    if (block.kind == qv::KIND_TCPIP) close(block.handle);
    qv::uncountBlockSession(counter, sessionMark);
    heap.free(offset);
    return 0;
}
