// The receiving thread of qvconn and its pacing rule.
#include "conn/receive.h"

#include <sys/socket.h>

namespace qv {

bool MessagePacing::pauseAfterMessage() {
    const bool pause = counter_ > PACING_COUNT_LIMIT;
    if (pause) counter_ = 0;
    ++counter_;
    return pause;
}

ReceivingThread::ReceivingThread(ConnectionSink& sink, MessageHandler handler)
    : sink_(sink), handler_(std::move(handler)) {}

ReceivingThread::~ReceivingThread() { stop(); }

void ReceivingThread::startNamedPipe(PipeServer& pipe, std::function<void(const Status&)> waitFailed) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        pipe_ = &pipe;
    }
    thread_ = std::thread([this, waitFailed = std::move(waitFailed)] { waitAndServe(pipe_, waitFailed); });
}

void ReceivingThread::startTcpIp(UniqueFd socket) {
    const int fd = socket.get();
    {
        std::lock_guard<std::mutex> hold(lock_);
        connection_ = std::move(socket);
    }
    sink_.connect(fd);
    thread_ = std::thread([this, fd] { serveStream(fd, Framing::TcpIp); });
}

void ReceivingThread::startAppc(AppcTransport& appc, std::function<void(const std::string&)> partnerNamed) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        appc_ = &appc;
    }
    thread_ = std::thread([this, &appc, partnerNamed = std::move(partnerNamed)] {
        if (appc.acceptClient(partnerNamed)) {
            if (appc.maySend()) sink_.connect(appc.sinkTransport());
            serve([&appc](Message& message) { return appc.receive(message); }, true);
            // Nothing more can be received: no half-dead connection is left for the client.
            appc.endPrograms();
        }
        finished_ = true;
    });
}

void ReceivingThread::waitAndServe(PipeServer* pipe, std::function<void(const Status&)> waitFailed) {
    Status status;
    UniqueFd client = pipe->waitForClient(&status);
    int fd = -1;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (client && !stopping_) {
            fd = client.get();
            connection_ = std::move(client);
        }
        if (fd < 0 && stopping_) {
            finished_ = true;
            return;
        }
    }
    if (fd < 0) {
        finished_ = true;
        if (waitFailed) waitFailed(status);
        return;
    }
    // The connection has its client: anyone else who opens the name is told it is busy.
    pipe->stopListening();
    sink_.connect(fd);
    serveStream(fd, Framing::NamedPipe);
}

// Reads messages until the client goes away or a read fails. On the named pipe a
// client that closes its end ends the loop too: reading again would find the same
// end of stream at once.
void ReceivingThread::serveStream(int fd, Framing framing) {
    MessageReader reader(fd, framing);
    serve([&reader](Message& message) { return reader.receive(message) == ReceiveStatus::Message; },
          framing == Framing::TcpIp);
    // Nothing more can be read: no half-dead connection is left for the client.
    ::shutdown(fd, SHUT_RDWR);
    finished_ = true;
}

void ReceivingThread::serve(const std::function<bool(Message&)>& next, bool paced) {
    MessagePacing pacing;
    Message message;
    while (next(message)) {
        handler_(std::move(message));
        message = Message();
        if (paced && pacing.pauseAfterMessage()) std::this_thread::sleep_for(PACING_PAUSE);
    }
}

void ReceivingThread::stop() {
    sink_.drain();
    AppcTransport* appc = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        if (pipe_ != nullptr) pipe_->shutdown();
        // Ends a read in progress; the descriptor stays open until the thread is gone.
        if (connection_) ::shutdown(connection_.get(), SHUT_RDWR);
        appc = appc_;
    }
    if (appc != nullptr) appc->close();
    if (thread_.joinable()) thread_.join();
    sink_.disconnect();
    std::lock_guard<std::mutex> hold(lock_);
    connection_.reset();
    pipe_ = nullptr;
    appc_ = nullptr;
}

}  // namespace qv
