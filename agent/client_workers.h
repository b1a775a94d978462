// ClientWorkers: the threads on which a listener serves its clients, one per client,
// so that a client that is slow, idle or waiting for its qvconn never holds up the
// next one. At most a fixed number run at once; the listener waits for room before it
// takes another client, and every worker ends by the listener's stop signal. Ending
// the workers (or destroying them) joins every thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "agent/stop_signal.h"

namespace qv {

inline constexpr size_t MAX_CLIENT_WORKERS = 16;

class ClientWorkers {
public:
    explicit ClientWorkers(size_t limit = MAX_CLIENT_WORKERS) : limit_(limit) {}
    ~ClientWorkers() { joinAll(); }
    ClientWorkers(const ClientWorkers&) = delete;
    ClientWorkers& operator=(const ClientWorkers&) = delete;

    // Waits until fewer than the limit run; false when the stop signal came first.
    bool waitForRoom(const StopSignal& stop);
    // Runs `work` on a new thread.
    void start(std::function<void()> work);
    // Joins every thread (each must end by the stop signal or by itself).
    void joinAll();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joins the threads that have ended; returns how many still run.
    size_t reapEnded();

    size_t limit_;
    std::list<Worker> workers_;
};

}  // namespace qv
