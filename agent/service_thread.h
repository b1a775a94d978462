// ServiceThread: starts and stops the listeners on request, one request at a time in
// the order posted, off the window thread (SVC_* requests). Each request carries the
// configuration as it stood when posted. After every request the window is told
// (AGM_STATUS_CHANGED) so that it brings its menus up to date and repaints. A start
// request for a running service and a stop request for a stopped one change nothing.
// TCP/IP needs sockets, which Linux always has; APPC has no transport layer yet, so
// its start request is answered with AGM_APPC_MISSING. The service thread makes the
// block ledger that its listeners and the watchers of their qvconn processes share
// (unless the context brings one) and closes it when it closes.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "agent/agent_config.h"
#include "agent/connection_handoff.h"
#include "agent/listener.h"
#include "agent/menu_state.h"
#include "platform/result.h"

namespace qv {

inline constexpr int SERVICE_THREAD_START_MS = 10000;

class ServiceThread {
public:
    explicit ServiceThread(HandoffContext context, Availability availability = {});
    ~ServiceThread();  // close()
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;

    // Starts the thread and waits at most SERVICE_THREAD_START_MS for it to be ready;
    // a ready thread notifies AGM_SERVICE_READY.
    Status start();
    // Queues one SVC_* request.
    void post(uint32_t request, const AgentConfig& config);
    // Handles the requests already queued, ends the thread, stops every listener and
    // closes the block ledger.
    void close();
    // Waits at most `timeoutMs` until every request posted so far has been handled.
    bool waitUntilIdle(int timeoutMs);

    RunningServices running() const;
    Availability availability() const { return availability_; }

private:
    struct Request {
        uint32_t code;
        AgentConfig config;
    };

    void run();
    void handle(const Request& request);
    void notify(uint32_t message);

    HandoffContext context_;
    Availability availability_;
    Listener npipe_;
    Listener tcpip_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Request> queue_;
    bool busy_ = false;
    bool ready_ = false;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace qv
