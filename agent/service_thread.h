// ServiceThread: starts and stops the listeners on request, one request at a time in
// the order posted, off the window thread (SVC_* requests). Each request carries the
// configuration as it stood when posted. After every request the window is told
// (AGM_STATUS_CHANGED) so that it brings its menus up to date and repaints. A start
// request for a running service and a stop request for a stopped one change nothing.
// TCP/IP needs sockets, which Linux always has. APPC needs the CPI-C library loaded at
// start-up (without it a start request is answered with AGM_APPC_MISSING) and a node:
// the start request makes sure one answers (starting qvappcd when none does; a node
// that cannot start is reported with AGM_APPC_NODE_FAILED and the service stays
// stopped) and defines the agent's transaction program there. The service thread makes
// the block ledger that its listeners and the watchers of their qvconn processes share
// (unless the context brings one) and closes it when it closes; a node it started ends
// when it closes.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/agent_config.h"
#include "agent/appc_node.h"
#include "agent/connection_handoff.h"
#include "agent/listener.h"
#include "agent/menu_state.h"
#include "agent/tcpip_listener.h"
#include "appc/appc_module.h"
#include "platform/result.h"

namespace qv {

inline constexpr int SERVICE_THREAD_START_MS = 10000;

// What the APPC service works with: the entries of the CPI-C library loaded at start-up
// (null: APPC is not installed here) and the node program it starts when no node
// answers (a name beside the agent, or a path).
struct AppcSetup {
    const appc::AppcEntries* entries = nullptr;
    std::string nodeProgram = NODE_PROGRAM_NAME;
};

class ServiceThread {
public:
    // APPC is available exactly when `appc` brings the library's entries.
    explicit ServiceThread(HandoffContext context, Availability availability = {}, AppcSetup appc = {});
    ~ServiceThread();  // close()
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // Starts the thread and waits at most SERVICE_THREAD_START_MS for it to be ready;
    // a ready thread notifies AGM_SERVICE_READY.
    Status start();
    // Queues one SVC_* request. A TCP/IP start resolves `allowList` (allow_list.h) and
    // admits only its peers, at most the configuration's Max Sessions at once.
    void post(uint32_t request, const AgentConfig& config, std::vector<std::string> allowList = defaultAllowList());
    // Handles the requests already queued, ends the thread, stops every listener, ends
    // the node it started and closes the block ledger.
    void close();
    // Waits at most `timeoutMs` until every request posted so far has been handled.
    bool waitUntilIdle(int timeoutMs);

    RunningServices running() const;
    // Whom the TCP/IP service admits since it last started, and whom it turned away.
    struct TcpipAdmissionStatus {
        std::vector<std::string> allowList;   // the entries it started with
        std::vector<std::string> unresolved;  // host names that gave no address
        int32_t maxSessions = 0;
        uint32_t notAllowed = 0;
        uint32_t overLimit = 0;
    };
    TcpipAdmissionStatus tcpipAdmission() const;
    Availability availability() const { return availability_; }

private:
    struct Request {
        uint32_t code;
        AgentConfig config;
        std::vector<std::string> allowList;
    };

    void run();
    void handle(const Request& request);
    void startTcpip(const Request& request);
    void startAppc(const Request& request);
    void notify(uint32_t message, const std::string& text = {});

    HandoffContext context_;
    Availability availability_;
    AppcSetup appcSetup_;
    AppcNode node_;
    Listener npipe_;
    Listener tcpip_;
    Listener appc_;
    std::shared_ptr<PeerRefusals> refusals_ = std::make_shared<PeerRefusals>();
    TcpipAdmissionStatus tcpipStatus_;  // guarded by lock_; counts read from refusals_

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Request> queue_;
    bool busy_ = false;
    bool ready_ = false;
    bool closing_ = false;
    std::thread thread_;
};

// The status view's line for the TCP/IP service: whom it admits and whom it refused,
// e.g. "Allowed: 127.0.0.0/8, ::1 (at most 24 sessions)  Refused: 2 not allowed, 0 over the limit".
std::string describeTcpipAdmission(const ServiceThread::TcpipAdmissionStatus& status);

}  // namespace qv
