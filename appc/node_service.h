// The LU 6.2 node: owns the local LU name and the partner directory, serves local
// programs on its pipe and partner nodes on its TCP port, keeps the transaction
// program definitions, queues incoming allocates until a program accepts them, and
// relays each conversation's frames between its two ends. Each connection is served
// by its own thread; the node runs until it is stopped or its process ends.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <pthread.h>

#include "appc/node_config.h"
#include "platform/result.h"

namespace qv::appc {

struct NodeState;

class NodeService {
public:
    explicit NodeService(NodeConfig config);
    ~NodeService();
    NodeService(const NodeService&) = delete;
    NodeService& operator=(const NodeService&) = delete;

    // Takes the node's pipe and TCP port and starts serving both. Fails when another
    // node serves this runtime directory or the port cannot be bound.
    Status start();
    // The TCP port partner nodes reach this node on (the bound one when configured as 0).
    uint16_t tcpPort() const;
    // The partners whose host gave no address at start: they can reach no program here.
    const std::vector<std::string>& unresolvedPartners() const;
    // Takes no more local programs and gives the pipe up: its socket and lock files go,
    // so the runtime directory shows no node. Conversations under way end with the process.
    void stop();

private:
    std::shared_ptr<NodeState> state_;
    pthread_t programsThread_{};  // accepting local programs on the pipe
    bool programsThreadRuns_ = false;
};

}  // namespace qv::appc
