// The client's end of an APPC connection to qvconn for tests, set up as a client's
// receive thread sets it up: its programs "QUORVANE.%d.RECV.REXX" and
// "QUORVANE.%d.SEND.REXX", a receive conversation with qvconn's SEND program (then
// prepare to receive) and a send conversation with its RECV program, in mode #INTER.
// It sends a message as a 16-byte header record and payload records of at most 4096
// bytes, and a thread of its own receives every record whole, so a test sees exactly
// the records qvconn sent.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appc/appc_module.h"
#include "appc/verb_operations.h"
#include "qvconn_harness.h"
#include "shared/message.h"

namespace qvtest {

// A received message and the sizes of the records it came in, header first.
struct AppcReceived {
    qv::Message message;
    std::vector<uint16_t> records;
};

class AppcClientEnd : public ClientConnection {
public:
    // `entries` of a loaded libqvappc.so, which outlives this end.
    explicit AppcClientEnd(const qv::appc::AppcEntries& entries);
    ~AppcClientEnd();  // close()
    AppcClientEnd(const AppcClientEnd&) = delete;
    AppcClientEnd& operator=(const AppcClientEnd&) = delete;

    // Sets up both conversations with the programs named with `number` at `partnerLu`
    // and starts receiving; the stored return code of the first verb that failed, or 0.
    uint16_t open(unsigned long number, const std::string& partnerLu);

    bool send(const qv::Message& message) override;
    // One record as it is, for framing that a client would not send.
    bool sendRecord(const std::vector<uint8_t>& record);

    using ClientConnection::receive;
    bool receive(qv::Message& message, int timeoutMs) override;
    // The next message with its records, within `timeoutMs`.
    bool receive(AppcReceived& received, int timeoutMs = 15000);
    // True once the receive conversation has ended (qvconn's programs went).
    bool ended();

    // Ends both programs (their conversations end, qvconn's side sees it) and deletes
    // their definitions; the receiving thread ends.
    void close();

private:
    void receiveAll();
    bool receiveRecord(std::vector<uint8_t>& record);

    qv::appc::VerbOperations verbs_;
    std::string receiveProgramName_;
    std::string sendProgramName_;
    qv::appc::ProgramId receiving_{};
    qv::appc::ProgramId sending_{};
    uint32_t receiveConversation_ = 0;
    uint32_t sendConversation_ = 0;
    bool receivingStarted_ = false;
    bool sendingStarted_ = false;

    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<AppcReceived> queue_;
    bool ended_ = false;
    std::thread thread_;
};

}  // namespace qvtest
