// The receiving side of qvconn's connection: the one thread that reads the client's
// messages (named pipe, TCP/IP or APPC) and hands each to the executor, the pacing rule
// of TCP/IP and APPC, and the sink that sends on the same connection. No Qt.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "conn/appc_transport.h"
#include "conn/connection_sink.h"
#include "platform/message_channel.h"
#include "platform/named_pipe.h"
#include "platform/result.h"
#include "platform/unique_fd.h"
#include "shared/message.h"

namespace qv {

using MessageHandler = std::function<void(Message)>;

// TCP/IP and APPC pacing: the thread pauses PACING_PAUSE once the message counter, which
// starts at 0, has gone above 25; the counter then starts again. So the first pause
// follows message 27 and the next ones every 26 messages.
inline constexpr auto PACING_PAUSE = std::chrono::milliseconds(2);
inline constexpr int PACING_COUNT_LIMIT = 25;

class MessagePacing {
public:
    // Called after each message: true when the thread is to pause now.
    bool pauseAfterMessage();

private:
    int counter_ = 0;
};

// The receiving thread. It owns the connection's descriptor from the moment it has
// one until it is destroyed, so the sink's descriptor stays valid while it runs. When
// the client goes away, a read fails or the stream breaks the framing rules (a length
// beyond the bound), the thread shuts the connection down both ways, so the client
// sees its end, and leaves the rest of the program as it is.
class ReceivingThread {
public:
    ReceivingThread(ConnectionSink& sink, MessageHandler handler);
    ~ReceivingThread();  // stop()
    ReceivingThread(const ReceivingThread&) = delete;
    ReceivingThread& operator=(const ReceivingThread&) = delete;

    // Named pipe: waits without limit for the client to open `pipe`, then stops listening
    // (a later client is told the pipe is busy), connects the sink to it and receives. `waitFailed` runs on the thread when the wait fails for any
    // reason but stop().
    void startNamedPipe(PipeServer& pipe, std::function<void(const Status&)> waitFailed);
    // TCP/IP: connects the sink to `socket` and receives, with the pacing rule.
    void startTcpIp(UniqueFd socket);
    // APPC: accepts the client's two conversations on `appc` (the partner's LU name goes
    // to `partnerNamed`), connects the sink to the send conversation once it may send,
    // and receives with the pacing rule. When the loop ends the programs are ended, so
    // the client sees its end.
    void startAppc(AppcTransport& appc, std::function<void(const std::string&)> partnerNamed);

    // Gives what the sink has queued (a closing MSG_CLOSE) a bounded time to leave, makes
    // a wait or read in progress return (on APPC by closing the transport: its programs
    // are ended and deleted), joins the thread, disconnects the sink and closes the
    // descriptor. Safe to call more than once.
    void stop();
    // True once the thread's loop has ended (client gone, read failed, or stopped).
    bool finished() const { return finished_.load(); }

private:
    void waitAndServe(PipeServer* pipe, std::function<void(const Status&)> waitFailed);
    void serveStream(int fd, Framing framing);
    // The message loop: hands each message `next` delivers to the handler until it
    // delivers none.
    void serve(const std::function<bool(Message&)>& next, bool paced);

    ConnectionSink& sink_;
    MessageHandler handler_;
    std::mutex lock_;  // guards connection_, pipe_, appc_ and stopping_ against stop()
    UniqueFd connection_;
    PipeServer* pipe_ = nullptr;
    AppcTransport* appc_ = nullptr;
    bool stopping_ = false;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace qv
