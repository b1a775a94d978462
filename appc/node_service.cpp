// The node's threads: one accepting local programs on the pipe, one accepting partner
// nodes on the TCP port, and one per connection that serves an allocate, an accept or
// the program definitions and then relays the conversation's frames.
#include "node_service.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

#include "appc/frame.h"
#include "appc/node_socket.h"
#include "appc/partner_check.h"
#include "appc/return_codes.h"
#include "platform/deadline.h"
#include "platform/named_pipe.h"
#include "platform/unique_fd.h"

namespace qv::appc {

namespace {

constexpr int FIRST_FRAME_WAIT_MS = 10000;  // a new connection names its request within this
constexpr int LINK_CONNECT_WAIT_MS = 5000;  // reaching a partner node
constexpr int LINK_RESULT_WAIT_MS = 10000;  // the partner node's answer to an allocate
constexpr int FRAME_REST_WAIT_MS = 30000;   // the rest of a frame whose first byte arrived
constexpr auto ACCEPT_RECHECK = std::chrono::milliseconds(200);
constexpr auto EXHAUSTED_PAUSE = std::chrono::milliseconds(50);
constexpr int CONFIGURED = 0;  // owner of the programs the configuration defines

// An incoming allocate waiting for a program to accept it: the stream of the
// allocating side (a local program's socket or a partner node's link).
struct PendingAttach {
    UniqueFd stream;
    bool fromLink = false;
    std::string sourceLu;
};

}  // namespace

struct NodeState {
    NodeConfig config;
    PartnerCheck partners;  // resolved when the node starts
    PipeServer pipe;
    UniqueFd tcpListener;
    uint16_t tcpPort = 0;

    std::mutex mutex;
    std::condition_variable attachArrived;
    std::map<std::string, int> programs;  // defined program name -> owning connection
    std::map<std::string, std::deque<PendingAttach>> pending;
    int nextOwner = CONFIGURED + 1;
};

namespace {

bool writeResult(int fd, int32_t code, const std::string& partnerLu = {}) {
    return writeFrame(fd, Frame{FrameType::Result, encodeResult(ResultReply{code, partnerLu})});
}

bool carriesConversation(FrameType type, bool fromLink) {
    return type == FrameType::Data || type == FrameType::SendRight || type == FrameType::Deallocate ||
           (fromLink && type == FrameType::DeallocateAbend);
}

// Relays frames between a local program and the other end of its conversation (a
// partner node's link or another local program) until one side deallocates or is lost.
// A lost link reaches the program as ResourceFailure, a lost program as DeallocateAbend.
void relay(UniqueFd program, UniqueFd other, bool otherIsLink) {
    const Frame otherLost{otherIsLink ? FrameType::ResourceFailure : FrameType::DeallocateAbend, {}};
    const Frame programLost{FrameType::DeallocateAbend, {}};
    for (;;) {
        pollfd ends[2] = {{program.get(), POLLIN, 0}, {other.get(), POLLIN, 0}};
        if (poll(ends, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ends[0].revents != 0) {
            const FrameRead read = readFrame(program.get(), FRAME_REST_WAIT_MS);
            if (read.outcome != ReadOutcome::Frame || !carriesConversation(read.frame.type, false)) {
                writeFrame(other.get(), programLost);
                return;
            }
            if (!writeFrame(other.get(), read.frame)) {
                writeFrame(program.get(), otherLost);
                return;
            }
            if (read.frame.type == FrameType::Deallocate) return;
        }
        if (ends[1].revents != 0) {
            const FrameRead read = readFrame(other.get(), FRAME_REST_WAIT_MS);
            if (read.outcome != ReadOutcome::Frame || !carriesConversation(read.frame.type, otherIsLink)) {
                writeFrame(program.get(), otherLost);
                return;
            }
            if (!writeFrame(program.get(), read.frame)) {
                writeFrame(other.get(), programLost);
                return;
            }
            if (read.frame.type == FrameType::Deallocate || read.frame.type == FrameType::DeallocateAbend) return;
        }
    }
}

// Answers an allocate for `program`: CM_TPN_NOT_RECOGNIZED when it is not defined,
// else CM_OK, and queues the allocating side's stream for the next accept.
void queueAttach(NodeState& node, const std::string& program, PendingAttach attach) {
    std::lock_guard lock(node.mutex);
    if (node.programs.count(program) == 0) {
        writeResult(attach.stream.get(), CM_TPN_NOT_RECOGNIZED);
        return;
    }
    if (!writeResult(attach.stream.get(), CM_OK)) return;  // the allocating side is gone already
    node.pending[program].push_back(std::move(attach));
    node.attachArrived.notify_all();
}

bool modeKnown(const NodeState& node, const std::string& mode) { return node.config.modes.count(upperName(mode)) != 0; }

// Connects to a partner node within LINK_CONNECT_WAIT_MS; an invalid fd when it does not answer.
UniqueFd connectToPartner(const PartnerAddress& partner) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(partner.host.c_str(), std::to_string(partner.port).c_str(), &hints, &found) != 0) return {};
    const Deadline deadline = Deadline::after(LINK_CONNECT_WAIT_MS);
    UniqueFd link;
    for (addrinfo* a = found; a != nullptr && !link; a = a->ai_next) {
        UniqueFd attempt(socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (!attempt) continue;
        if (connect(attempt.get(), a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) continue;
            pollfd waitFor{attempt.get(), POLLOUT, 0};
            if (poll(&waitFor, 1, deadline.pollTimeout()) != 1) continue;
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(attempt.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) continue;
        }
        fcntl(attempt.get(), F_SETFL, fcntl(attempt.get(), F_GETFL) & ~O_NONBLOCK);
        link = std::move(attempt);
    }
    freeaddrinfo(found);
    return link;
}

// A local program allocates a conversation: to a program of this node, or through a
// link to the partner node that owns the LU.
void serveAllocate(NodeState& node, UniqueFd program, const Frame& first) {
    std::optional<AllocateRequest> request = decodeAllocate(first.payload);
    if (!request) {
        writeResult(program.get(), CM_PROGRAM_PARAMETER_CHECK);
        return;
    }
    const std::string partnerLu = upperName(request->partnerLu);
    const std::string partnerTp = upperName(request->partnerTp);
    if (!modeKnown(node, request->mode)) {
        writeResult(program.get(), CM_PARAMETER_ERROR);
        return;
    }
    if (partnerLu == node.config.localLu) {
        queueAttach(node, partnerTp, PendingAttach{std::move(program), false, node.config.localLu});
        return;
    }
    const auto partner = node.config.partners.find(partnerLu);
    if (partner == node.config.partners.end()) {
        writeResult(program.get(), CM_PARAMETER_ERROR);
        return;
    }
    UniqueFd link = connectToPartner(partner->second);
    request->sourceLu = node.config.localLu;
    if (!link || !writeFrame(link.get(), Frame{FrameType::Allocate, encodeAllocate(*request)})) {
        writeResult(program.get(), CM_ALLOCATE_FAILURE_RETRY);
        return;
    }
    const FrameRead answer = readFrame(link.get(), LINK_RESULT_WAIT_MS);
    const std::optional<ResultReply> reply = answer.outcome == ReadOutcome::Frame && answer.frame.type == FrameType::Result
                                                 ? decodeResult(answer.frame.payload)
                                                 : std::nullopt;
    if (!reply) {
        writeResult(program.get(), CM_ALLOCATE_FAILURE_RETRY);
        return;
    }
    if (!writeResult(program.get(), reply->code) || reply->code != CM_OK) return;
    relay(std::move(program), std::move(link), true);
}

// True when the program waiting in an accept has gone (or broke the protocol by sending).
bool programLeft(int fd) {
    pollfd probe{fd, POLLIN, 0};
    return poll(&probe, 1, 0) != 0;
}

// A local program waits for the next allocate for one of the programs defined here.
void serveAccept(NodeState& node, UniqueFd program, const Frame& first) {
    const std::string name = upperName(std::string(first.payload.begin(), first.payload.end()));
    PendingAttach attach;
    {
        std::unique_lock lock(node.mutex);
        for (;;) {
            if (node.programs.count(name) == 0) {
                lock.unlock();
                writeResult(program.get(), CM_TPN_NOT_RECOGNIZED);
                return;
            }
            // An accept its program gave up (the stream closed) must not take an allocate.
            if (programLeft(program.get())) return;
            std::deque<PendingAttach>& queue = node.pending[name];
            if (!queue.empty()) {
                attach = std::move(queue.front());
                queue.pop_front();
                break;
            }
            node.attachArrived.wait_for(lock, ACCEPT_RECHECK);
        }
    }
    if (!writeResult(program.get(), CM_OK, attach.sourceLu)) {
        writeFrame(attach.stream.get(), Frame{FrameType::DeallocateAbend, {}});
        return;
    }
    relay(std::move(program), std::move(attach.stream), attach.fromLink);
}

void forgetProgram(NodeState& node, const std::string& name) {
    node.programs.erase(name);
    node.pending.erase(name);  // closes the waiting allocates' streams
    node.attachArrived.notify_all();
}

// A local program defines and deletes programs by name; what it defined lasts until it
// deletes it or closes this connection.
void serveDefinitions(NodeState& node, UniqueFd program, Frame frame) {
    int owner = 0;
    {
        std::lock_guard lock(node.mutex);
        owner = node.nextOwner++;
    }
    for (;;) {
        const std::string name = upperName(std::string(frame.payload.begin(), frame.payload.end()));
        int32_t code = CM_OK;
        if ((frame.type != FrameType::DefineTp && frame.type != FrameType::DeleteTp) || name.empty() ||
            name.size() > MAX_TP_NAME) {
            code = CM_PROGRAM_PARAMETER_CHECK;
        } else {
            std::lock_guard lock(node.mutex);
            if (frame.type == FrameType::DefineTp)
                node.programs.emplace(name, owner);
            else if (node.programs.count(name) == 0)
                code = CM_TPN_NOT_RECOGNIZED;
            else
                forgetProgram(node, name);
        }
        if (!writeResult(program.get(), code)) break;
        const FrameRead next = readFrame(program.get());
        if (next.outcome != ReadOutcome::Frame) break;
        frame = next.frame;
    }
    std::lock_guard lock(node.mutex);
    for (auto it = node.programs.begin(); it != node.programs.end();) {
        const auto [name, definedBy] = *it++;
        if (definedBy == owner) forgetProgram(node, name);
    }
}

void serveProgram(std::shared_ptr<NodeState> node, UniqueFd program) {
    const FrameRead first = readFrame(program.get(), FIRST_FRAME_WAIT_MS);
    if (first.outcome != ReadOutcome::Frame) return;
    switch (first.frame.type) {
        case FrameType::Allocate:
            serveAllocate(*node, std::move(program), first.frame);
            return;
        case FrameType::Accept:
            serveAccept(*node, std::move(program), first.frame);
            return;
        case FrameType::DefineTp:
        case FrameType::DeleteTp:
            serveDefinitions(*node, std::move(program), first.frame);
            return;
        default:
            writeResult(program.get(), CM_PROGRAM_PARAMETER_CHECK);
            return;
    }
}

// A partner node allocates a conversation with a program of this node.
// Only a partner of the directory, reaching this node from its own host, may.
void serveLink(std::shared_ptr<NodeState> node, UniqueFd link, PeerAddress peer) {
    const FrameRead first = readFrame(link.get(), FIRST_FRAME_WAIT_MS);
    if (first.outcome != ReadOutcome::Frame || first.frame.type != FrameType::Allocate) return;
    const std::optional<AllocateRequest> request = decodeAllocate(first.frame.payload);
    if (!request || !isQualifiedLuName(upperName(request->sourceLu))) {
        writeResult(link.get(), CM_PROGRAM_PARAMETER_CHECK);
        return;
    }
    if (!node->partners.admits(upperName(request->sourceLu), peer)) {
        writeResult(link.get(), CM_SECURITY_NOT_VALID);
        return;
    }
    if (upperName(request->partnerLu) != node->config.localLu || !modeKnown(*node, request->mode)) {
        writeResult(link.get(), CM_PARAMETER_ERROR);
        return;
    }
    queueAttach(*node, upperName(request->partnerTp), PendingAttach{std::move(link), true, upperName(request->sourceLu)});
}

Status listenTcp(NodeState& node) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(node.config.listenHost.c_str(), std::to_string(node.config.listenPort).c_str(), &hints, &found);
    if (lookup != 0) return Status::failure(EINVAL, "cannot resolve " + node.config.listenHost + ": " + gai_strerror(lookup));
    UniqueFd listener(socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol));
    const int reuse = 1;
    const bool bound = listener && setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) == 0 &&
                       bind(listener.get(), found->ai_addr, found->ai_addrlen) == 0 && listen(listener.get(), 16) == 0;
    freeaddrinfo(found);
    if (!bound) return Status::fromErrno("cannot listen on " + node.config.listenHost + " port " + std::to_string(node.config.listenPort));
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size);
    node.tcpPort = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                                 : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    node.tcpListener = std::move(listener);
    return Status::success();
}

// Runs `work` on a thread of its own; false (and `work` dropped, closing what it owns)
// when no thread can be made.
bool runThread(std::function<void()> work, pthread_t& thread) {
    auto* owned = new std::function<void()>(std::move(work));
    const int made = pthread_create(
        &thread, nullptr,
        [](void* arg) -> void* {
            std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(arg));
            (*run)();
            return nullptr;
        },
        owned);
    if (made != 0) {
        delete owned;
        return false;
    }
    return true;
}

// The same on a thread nobody joins.
bool runDetached(std::function<void()> work) {
    pthread_t thread;
    if (!runThread(std::move(work), thread)) return false;
    pthread_detach(thread);
    return true;
}

// Out of descriptors, the node waits for running conversations to free some rather
// than stop serving.
void pauseWhenExhausted(int error) {
    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) std::this_thread::sleep_for(EXHAUSTED_PAUSE);
}

void acceptPrograms(std::shared_ptr<NodeState> node) {
    for (;;) {
        Status status;
        UniqueFd program = node->pipe.waitForClient(&status);
        if (!program) {
            if (status.code == ECANCELED || status.code == EBADF) return;
            pauseWhenExhausted(status.code);
            continue;
        }
        auto shared = std::make_shared<UniqueFd>(std::move(program));
        if (!runDetached([node, shared] { serveProgram(node, std::move(*shared)); })) pauseWhenExhausted(ENOMEM);
    }
}

void acceptLinks(std::shared_ptr<NodeState> node) {
    for (;;) {
        sockaddr_storage from{};
        socklen_t fromSize = sizeof from;
        UniqueFd link(accept4(node->tcpListener.get(), reinterpret_cast<sockaddr*>(&from), &fromSize, SOCK_CLOEXEC));
        if (!link) {
            if (errno == EBADF || errno == EINVAL) return;
            pauseWhenExhausted(errno);
            continue;
        }
        auto shared = std::make_shared<UniqueFd>(std::move(link));
        PeerAddress peer;
        if (!peerAddressOf(from, peer)) continue;
        if (!runDetached([node, shared, peer] { serveLink(node, std::move(*shared), peer); })) pauseWhenExhausted(ENOMEM);
    }
}

}  // namespace

NodeService::NodeService(NodeConfig config) : state_(std::make_shared<NodeState>()) {
    state_->config = std::move(config);
    for (const std::string& program : state_->config.programs) state_->programs.emplace(program, CONFIGURED);
}

NodeService::~NodeService() { stop(); }

Status NodeService::start() {
    state_->partners = PartnerCheck(state_->config);
    Status status = state_->pipe.create(NODE_PIPE_NAME);
    if (!status.ok()) return status;
    status = listenTcp(*state_);
    if (!status.ok()) return status;
    const std::shared_ptr<NodeState> node = state_;
    programsThreadRuns_ = runThread([node] { acceptPrograms(node); }, programsThread_);
    if (!programsThreadRuns_ || !runDetached([node] { acceptLinks(node); }))
        return Status::failure(EAGAIN, "cannot start the node's threads");
    return Status::success();
}

uint16_t NodeService::tcpPort() const { return state_->tcpPort; }

const std::vector<std::string>& NodeService::unresolvedPartners() const { return state_->partners.unresolved(); }

void NodeService::stop() {
    // The pipe may be closed only once no thread waits for its clients.
    state_->pipe.shutdown();
    if (programsThreadRuns_) pthread_join(programsThread_, nullptr);
    programsThreadRuns_ = false;
    state_->pipe.close();
}

}  // namespace qv::appc
