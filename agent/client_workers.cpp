// The listener's worker threads and their limit.
#include "client_workers.h"

namespace qv {

namespace {

// How often a listener at its limit looks for a worker that has ended.
constexpr int ROOM_POLL_MS = 20;

}  // namespace

bool ClientWorkers::waitForRoom(const StopSignal& stop) {
    while (reapEnded() >= limit_) {
        if (!sleepUnlessStopped(stop, ROOM_POLL_MS)) return false;
    }
    return true;
}

void ClientWorkers::start(std::function<void()> work) {
    reapEnded();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done] {
        work();
        done->store(true);
    });
    workers_.push_back({std::move(thread), std::move(done)});
}

void ClientWorkers::joinAll() {
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
    workers_.clear();
}

size_t ClientWorkers::reapEnded() {
    for (auto worker = workers_.begin(); worker != workers_.end();) {
        if (worker->done->load()) {
            worker->thread.join();
            worker = workers_.erase(worker);
        } else {
            ++worker;
        }
    }
    return workers_.size();
}

}  // namespace qv
