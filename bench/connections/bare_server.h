// The baseline of the connections benchmark: a server thread in the benchmark's own
// process that answers a client exactly as the agent and qvconn do on the wire (the
// ready reply with a block, a named-pipe client sent on to a second pipe, MSG_CLOSE
// answered), but starts no process, touches no shared heap and shows no window. What
// a hand-off costs beyond this is the agent's and qvconn's own work.
#pragma once
#include <atomic>
#include <thread>

#include "client_cycle.h"
#include "platform/named_pipe.h"
#include "platform/unique_fd.h"

namespace qv::bench {

class BareServer {
public:
    BareServer() = default;
    ~BareServer();  // joins the thread
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;

    // Listens on `transport` (pipes under "\PIPE\QVBENCH\", or a free loopback port) and
    // serves `connections` clients on a thread, each within `timeoutMs`. False when it
    // cannot listen.
    bool start(Transport transport, int connections, int timeoutMs);
    // Where the clients connect.
    const Address& address() const { return address_; }
    // Joins the thread; true when every client was served as it should be.
    bool finish();

private:
    void servePipes(int connections, int timeoutMs);
    void serveTcp(int connections, int timeoutMs);

    Address address_;
    PipeServer serverPipe_;
    PipeServer connectionPipe_;
    UniqueFd listening_;
    std::atomic<bool> allServed_{false};
    std::thread thread_;
};

}  // namespace qv::bench
