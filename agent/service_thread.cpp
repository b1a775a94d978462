// The service thread's request queue and what each request does.
#include "service_thread.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <string>

#include "agent/agent_messages.h"
#include "agent/appc_listener.h"
#include "agent/pipe_listener.h"
#include "agent/tcpip_listener.h"

namespace qv {

ServiceThread::ServiceThread(HandoffContext context, Availability availability, AppcSetup appc)
    : context_(std::move(context)), availability_(availability), appcSetup_(std::move(appc)), node_(appcSetup_.nodeProgram) {
    // A context without a ledger gets one over its heap at its counters offset. The listeners and
    // watchers then share it through context_.
    if (!context_.blocks) context_.blocks = std::make_shared<BlockLedger>(*context_.heap, context_.countersOffset);
    // APPC availability is decided only by the entries, overriding whatever the caller passed in.
    availability_.appc = appcSetup_.entries != nullptr;
}

ServiceThread::~ServiceThread() { close(); }

Status ServiceThread::start() {
    // A second call returns success at once, without waiting for readiness again.
    if (thread_.joinable()) return Status::success();
    thread_ = std::thread([this] { run(); });
    std::unique_lock hold(lock_);
    // The predicate covers a ready_ set before this wait begins. On a timeout the thread is left
    // running and joinable; close() still joins it.
    if (!changed_.wait_for(hold, std::chrono::milliseconds(SERVICE_THREAD_START_MS), [this] { return ready_; }))
        return Status::failure(ETIMEDOUT, "the service thread did not start in time");
    return Status::success();
}

void ServiceThread::post(uint32_t request, const AgentConfig& config, std::vector<std::string> allowList) {
    std::lock_guard hold(lock_);
    // The request holds its own copy of the configuration, so later edits do not reach it.
    queue_.push_back({request, config, std::move(allowList)});
    // notify_all, because run() and waitUntilIdle() wait on the same condition variable.
    changed_.notify_all();
}

ServiceThread::TcpipAdmissionStatus ServiceThread::tcpipAdmission() const {
    std::lock_guard hold(lock_);
    TcpipAdmissionStatus status = tcpipStatus_;
    // The counts are atomics shared with the running listener, so they are read live rather than
    // from the snapshot.
    status.notAllowed = refusals_->notAllowed.load();
    status.overLimit = refusals_->overLimit.load();
    return status;
}

void ServiceThread::close() {
    if (thread_.joinable()) {
        {
            std::lock_guard hold(lock_);
            // run() returns only once the queue is empty, so the requests already posted are still
            // handled before the join.
            closing_ = true;
            changed_.notify_all();
        }
        thread_.join();
    }
    // These run after the join, so no queued request can start a listener again once it has been
    // stopped.
    npipe_.stop();
    tcpip_.stop();
    appc_.stop();
    node_.stop();
    // Watchers of qvconn processes that end later must not reach the heap, which goes next.
    context_.blocks->close();
}

bool ServiceThread::waitUntilIdle(int timeoutMs) {
    std::unique_lock hold(lock_);
    // queue_.empty() alone is already true while the last request is being handled; busy_ covers
    // that request.
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return queue_.empty() && !busy_; });
}

RunningServices ServiceThread::running() const { return {npipe_.running(), tcpip_.running(), appc_.running()}; }

void ServiceThread::run() {
    {
        std::lock_guard hold(lock_);
        // ready_ is set under lock_ so start() cannot miss it, and before the window hears
        // AGM_SERVICE_READY.
        ready_ = true;
        changed_.notify_all();
    }
    notify(AGM_SERVICE_READY);
    std::unique_lock hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        // The request is copied out before unlocking. handle() must run without lock_ because
        // startTcpip() takes lock_ itself, and std::mutex is not recursive.
        const Request request = queue_.front();
        queue_.pop_front();
        busy_ = true;
        hold.unlock();
        handle(request);
        // Sent after every request, including one that changed nothing, and before busy_ clears,
        // so waitUntilIdle() returns only after this notification.
        notify(AGM_STATUS_CHANGED);
        hold.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void ServiceThread::handle(const Request& request) {
    // An unknown code changes nothing but is still followed by AGM_STATUS_CHANGED.
    switch (request.code) {
    case SVC_START_NPIPE:
        if (!npipe_.running()) npipe_.start([this](const StopSignal& stop) { runPipeListener(context_, npipe_, stop); });
        break;
    case SVC_STOP_NPIPE:
        npipe_.stop();
        break;
    case SVC_START_TCPIP:
        if (!availability_.tcpip) {
            notify(AGM_TCPIP_MISSING);
        } else if (!tcpip_.running()) {
            startTcpip(request);
        }
        break;
    case SVC_STOP_TCPIP:
        tcpip_.stop();
        break;
    case SVC_START_APPC:
        if (!availability_.appc) {
            notify(AGM_APPC_MISSING);
        } else if (!appc_.running()) {
            startAppc(request);
        }
        break;
    case SVC_STOP_APPC:
        appc_.stop();
        break;
    }
}

void ServiceThread::startTcpip(const Request& request) {
    // Host names are resolved now, once: a peer is never kept waiting for a resolver.
    ResolvedAllowList resolved = resolveAllowList(request.allowList);
    // Handle() calls this only when TCP/IP is not running, so no listener is counting while these
    // reset.
    refusals_->notAllowed = 0;
    refusals_->overLimit = 0;
    {
        std::lock_guard hold(lock_);
        // The refusal counts recorded here stay 0; tcpipAdmission() replaces them with the live
        // counts.
        tcpipStatus_ = {request.allowList, resolved.unresolved, request.config.tcpipMaxSessions, 0, 0};
    }
    // The admission shares refusals_ with the listener, which is how tcpipAdmission() sees
    // refusals as they happen.
    TcpipAdmission admission{std::move(resolved.networks), request.config.tcpipMaxSessions, refusals_};
    tcpip_.start([this, config = request.config, admission = std::move(admission)](const StopSignal& stop) {
        runTcpipListener(context_, config, admission, tcpip_, stop);
    });
}

void ServiceThread::startAppc(const Request& request) {
    const Status node = node_.ensureRunning();
    if (!node.ok()) {
        // The service stays stopped and the node's failure text reaches the window.
        notify(AGM_APPC_NODE_FAILED, node.message);
        return;
    }
    // Not defined (no node, a refusal): cmaccp then reports it with its accept message.
    defineAgentProgram(*appcSetup_.entries);
    appc_.start([this, maxSessions = request.config.appcMaxSessions](const StopSignal& stop) {
        runAppcListener(context_, *appcSetup_.entries, maxSessions, appc_, stop);
    });
}

std::string describeTcpipAdmission(const ServiceThread::TcpipAdmissionStatus& status) {
    std::string line = "Allowed: ";
    if (status.allowList.empty()) line += "nobody";
    for (size_t i = 0; i < status.allowList.size(); ++i) line += (i == 0 ? "" : ", ") + status.allowList[i];
    line += " (at most " + std::to_string(std::max(status.maxSessions, 0)) + " sessions)";
    if (!status.unresolved.empty()) {
        line += "  Unresolved:";
        for (const std::string& name : status.unresolved) line += " " + name;
    }
    line += "  Refused: " + std::to_string(status.notAllowed) + " not allowed, " + std::to_string(status.overLimit) +
            " over the limit";
    return line;
}

void ServiceThread::notify(uint32_t message, const std::string& text) {
    // Without a gate nothing is sent.
    if (context_.notifications) context_.notifications->notify(message, text);
}

}  // namespace qv
