// The TCP/IP listener's bind, listen and accept loop.
#include "tcpip_listener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

#include "agent/agent_messages.h"
#include "agent/client_workers.h"
#include "agent/config_options.h"
#include "platform/unique_fd.h"
#include "shared/byte_order.h"
#include "shared/connection_block.h"
#include "shared/message_codes.h"

namespace qv {

namespace {

constexpr int ACCEPT_FAILED_PAUSE_MS = 100;

// The listener record in the shared heap: the listening socket, the bound address
// and the last peer, each address as family (u16), port and IPv4 address in network
// order, and 8 zero bytes.
namespace record_offset {
constexpr size_t socket = 0;
constexpr size_t bound = 4;
constexpr size_t peer = 20;
}  // namespace record_offset

void putSocketAddress(uint8_t* at, const sockaddr_in& address) {
    putU16Le(at, uint16_t(address.sin_family));
    std::memcpy(at + 2, &address.sin_port, 2);
    std::memcpy(at + 4, &address.sin_addr.s_addr, 4);
    std::memset(at + 8, 0, 8);
}

// The last peer in the listener record: its IPv4 address, or for an IPv6 peer the
// family and port with the address left zero (the record holds four address bytes).
void putPeerAddress(uint8_t* at, const sockaddr_storage& peer) {
    sockaddr_in shown{};
    shown.sin_family = AF_INET;
    if (const std::optional<uint32_t> ipv4 = ipv4Of(peer)) shown.sin_addr.s_addr = *ipv4;
    else shown.sin_family = AF_INET6;
    shown.sin_port = peer.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(peer).sin6_port
                                                : reinterpret_cast<const sockaddr_in&>(peer).sin_port;
    putSocketAddress(at, shown);
}

// Connections handed off earlier may leave the port in TIME_WAIT; a restart must still
// bind. (A port that another program listens on is still refused.)
void allowRestartOnThePort(int fd) {
    const int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
}

// One socket for every local address of both families (IPv4 peers arrive as IPv4-mapped
// IPv6 addresses), bound to the port; empty when that cannot be had.
UniqueFd bindEveryAddress(uint16_t networkOrderPort) {
    UniqueFd listening(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listening) return listening;
    const int both = 0;
    if (setsockopt(listening.get(), IPPROTO_IPV6, IPV6_V6ONLY, &both, sizeof both) != 0) return UniqueFd();
    allowRestartOnThePort(listening.get());
    sockaddr_in6 bound{};
    bound.sin6_family = AF_INET6;
    bound.sin6_port = networkOrderPort;
    bound.sin6_addr = in6addr_any;
    // Not bound (no IPv6 here, or the port taken): the caller tries IPv4 alone, which
    // shows the bind message when the port is taken there too.
    if (bind(listening.get(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0) return UniqueFd();
    return listening;
}

// The heap's listener record, returned to the heap when the listener ends.
class ListenerRecord {
public:
    explicit ListenerRecord(SharedHeap& heap) : heap_(heap), offset_(heap.allocate(TCPIP_LISTENER_RECORD_SIZE)) {}
    ~ListenerRecord() {
        if (offset_) heap_.free(*offset_);
    }
    ListenerRecord(const ListenerRecord&) = delete;
    ListenerRecord& operator=(const ListenerRecord&) = delete;

    bool valid() const { return offset_.has_value(); }
    uint8_t* at(size_t field) const { return heap_.at(*offset_ + uint32_t(field), TCPIP_LISTENER_RECORD_SIZE - field); }

private:
    SharedHeap& heap_;
    std::optional<uint32_t> offset_;
};

std::string dottedAddress(uint32_t networkOrderAddress) {
    in_addr address{networkOrderAddress};
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    return dotted;
}

// Runs the look-up on a thread of its own and waits for it at most PEER_LOOKUP_MS; a
// look-up still busy then goes on alone and its answer is dropped.
std::string lookUpPeerWithin(const PeerLookup& lookUp, uint32_t networkOrderAddress) {
    struct Answer {
        std::mutex lock;
        std::condition_variable given;
        std::optional<std::string> name;
    };
    const auto answer = std::make_shared<Answer>();
    std::thread([answer, lookUp, networkOrderAddress] {
        std::string name = lookUp(networkOrderAddress);
        std::lock_guard hold(answer->lock);
        answer->name = std::move(name);
        answer->given.notify_all();
    }).detach();
    std::unique_lock hold(answer->lock);
    if (answer->given.wait_for(hold, std::chrono::milliseconds(PEER_LOOKUP_MS), [&] { return answer->name.has_value(); }))
        return *answer->name;
    return dottedAddress(networkOrderAddress);
}

// A worker's part for one accepted connection: its name in the block, then the hand-off.
void handOffPeer(const HandoffContext& context, const BlockTicket& block, int socket, const sockaddr_storage& peer,
                 const StopSignal& stop) {
    // An IPv6 peer is named by its address; an IPv4 one (also as an IPv4-mapped IPv6
    // address) as before, by its host name where the look-up finds one.
    const std::optional<uint32_t> ipv4 = ipv4Of(peer);
    const std::string name =
        ipv4 ? lookUpPeerWithin(context.lookUpPeer ? context.lookUpPeer : PeerLookup(describePeer), *ipv4)
             : peerAddressText(peer);
    uint8_t* blockBytes = context.heap->at(block.offset, CONNECTION_BLOCK_SIZE);
    ConnectionBlock filled = decodeBlock(blockBytes);
    filled.handle = socket;
    filled.setName(name);
    encodeBlock(filled, blockBytes);
    // The socket gets no receive or send time-out: qvconn's reads on an idle
    // connection must wait as long as the client keeps it open.
    handOffConnection(context, block, HeaderBytes{}, {HANDOFF_TCPIP_READY, HANDOFF_TCPIP_FAILED}, socket, stop,
                      socketReply(socket));
}

}  // namespace

uint16_t listeningPort(uint32_t tcpipPort) {
    const uint16_t port = uint16_t(tcpipPort & 0xFFFF);
    return port == 0 ? uint16_t(DEFAULT_TCPIP_PORT) : port;
}

std::string describePeer(uint32_t networkOrderAddress) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = networkOrderAddress;
    const std::string dotted = dottedAddress(networkOrderAddress);
    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return dotted;
    std::string described = std::string(host) + " (" + dotted + ")";
    // A host name too long for the block keeps the address, which always fits.
    return described.size() < BLOCK_NAME_SIZE ? described : dotted;
}

void runTcpipListener(const HandoffContext& context, const AgentConfig& config, const TcpipAdmission& admission,
                      Listener& listener, const StopSignal& stop) {
    ListenerRecord record(*context.heap);
    if (!record.valid()) return endOnFailure(listener, context.notifications);
    const bool everyAddress = formatDottedAddress(config.tcpipAddress) == "0.0.0.0";
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(listeningPort(config.tcpipPort));
    bound.sin_addr.s_addr = everyAddress ? INADDR_ANY : htonl(config.tcpipAddress);
    putSocketAddress(record.at(record_offset::bound), bound);
    UniqueFd listening = everyAddress ? bindEveryAddress(bound.sin_port) : UniqueFd();
    if (!listening) {
        listening.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!listening) return endOnFailure(listener, context.notifications);
        allowRestartOnThePort(listening.get());
        if (bind(listening.get(), reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0)
            return endOnFailure(listener, context.notifications, TCPIP_BIND_FAILED_TEXT);
    }
    putU32Le(record.at(record_offset::socket), uint32_t(listening.get()));

    ClientWorkers workers;
    for (;;) {
        if (listen(listening.get(), TCPIP_BACKLOG) != 0)
            return endOnFailure(listener, context.notifications, TCPIP_LISTEN_FAILED_TEXT);
        if (!workers.waitForRoom(stop)) return;
        const std::optional<BlockTicket> block = context.blocks->create(KIND_TCPIP, Service::TcpIp);
        if (!block) {
            if (!sleepUnlessStopped(stop, HEAP_FULL_PAUSE_MS)) return;
            continue;
        }
        const WaitResult waited = waitForDescriptor(listening.get(), POLLIN, stop);
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        UniqueFd accepted;
        if (waited == WaitResult::Ready)
            accepted.reset(accept4(listening.get(), reinterpret_cast<sockaddr*>(&peer), &peerSize, SOCK_CLOEXEC));
        if (!accepted) {
            context.blocks->reclaim(*block);
            if (waited == WaitResult::Stopped) return;
            if (waited == WaitResult::Failed) return endOnFailure(listener, context.notifications);
            // A failed accept (out of descriptors, a peer that left) is paced, not spun on.
            if (!sleepUnlessStopped(stop, ACCEPT_FAILED_PAUSE_MS)) return;
            continue;
        }
        putPeerAddress(record.at(record_offset::peer), peer);
        if (!allowsPeer(admission.allowed, peer)) {
            refuseClient(context, *block, admission.refusals ? &admission.refusals->notAllowed : nullptr);
            continue;
        }
        BlockTicket admitted = *block;
        if (!context.blocks->admit(admitted, admission.maxSessions)) {
            refuseClient(context, *block, admission.refusals ? &admission.refusals->overLimit : nullptr);
            workers.start([fd = accepted.release()] {
                const UniqueFd socket(fd);
                HeaderBytes failure{};
                setHandoffReply(failure, HANDOFF_TCPIP_FAILED, 0, 0);
                sendAll(socket.get(), failure.data(), failure.size());
            });
            continue;
        }
        workers.start([&context, &stop, block = admitted, fd = accepted.release(), peer] {
            const UniqueFd socket(fd);
            handOffPeer(context, block, socket.get(), peer, stop);
        });
    }
}

}  // namespace qv
