// qvconn's APPC transport: libqvappc.so loaded at run time, the two transaction programs
// "QUORVANE.%d.SEND" and "QUORVANE.%d.RECV" defined for the client, the client's two
// conversations accepted on them, messages received as records and sent through the
// 4096-byte send buffer, and the programs ended and deleted at the end. No Qt.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/uio.h>

#include "appc/appc_module.h"
#include "appc/verb_operations.h"
#include "conn/connection_sink.h"
#include "platform/message_channel.h"
#include "shared/message.h"

namespace qv {

// The tone of a client's allocate that could not be received.
inline constexpr int ALLOCATE_FAILED_TONE_HZ = 60;
inline constexpr int ALLOCATE_FAILED_TONE_MS = 200;

// Safe to share between the receiving thread, the sink's sender thread and the thread
// that closes it.
class AppcTransport {
public:
    AppcTransport() = default;
    ~AppcTransport();  // close()
    AppcTransport(const AppcTransport&) = delete;
    AppcTransport& operator=(const AppcTransport&) = delete;

    // Loads libqvappc.so and defines the two programs with `processId` taken modulo
    // 65536. Without a node the CONVERT message is printed and the process ends with
    // exit code 8. Empty when the programs are defined, else why not (nothing is left
    // defined then).
    std::string open(unsigned long processId);

    // On the receiving thread: accepts the SEND conversation (its partner's LU name goes
    // to `partnerNamed`), waits until the client gives the right to send on it, accepts
    // the RECV conversation. An allocate that cannot be received beeps and the thread
    // goes on (its first receive then fails). False once close() has begun.
    bool acceptClient(const std::function<void(const std::string&)>& partnerNamed);
    // True once the client has given the right to send on the SEND conversation.
    bool maySend();
    // The sink's transport: one SEND_DATA per piece of a message on the SEND
    // conversation; ending it ends the programs.
    SinkTransport sinkTransport();

    // The next message from the RECV conversation: one record of at most 16 bytes taken
    // as the header, then, for a length of 1 to 32768, records of at most 4096 bytes
    // until the payload is complete. A longer payload is read and dropped, and the
    // message comes without it. False on an error.
    bool receive(Message& message);

    // TP_ENDED for each program that accepted a conversation, once: the conversations
    // end, a verb waiting on them returns and the client sees its end.
    void endPrograms();
    // endPrograms(), then DELETE_TP for both names; an accept waiting for the client
    // returns. Once; later calls do nothing.
    void close();

    const std::string& sendName() const { return sendName_; }
    const std::string& receiveName() const { return receiveName_; }

private:
    // One half of the conversation record: a program and its conversation.
    struct ProgramConversation {
        appc::ProgramId program{};
        uint32_t conversation = 0;
        bool started = false;
    };

    appc::VerbOperations verbs() const;
    bool adopt(const appc::ReceivedAllocate& allocated, ProgramConversation& side);
    bool receiveRecord(uint16_t length, uint16_t& received);
    long sendPiece(const iovec& piece);

    appc::AppcModule module_;
    std::string sendName_;
    std::string receiveName_;
    bool defined_ = false;
    std::mutex lock_;  // guards the conversation record, sendRight_ and closing_
    ProgramConversation send_;
    ProgramConversation receive_;
    bool sendRight_ = false;
    bool closing_ = false;
    std::array<uint8_t, MESSAGE_PIECE> sendBuffer_{};     // the sink's sender thread only
    std::array<uint8_t, MESSAGE_PIECE> receiveBuffer_{};  // the receiving thread only
};

}  // namespace qv
