// Where the connection program's outgoing messages go: the connection's sender, which
// writes each message whole. Safe to call from any thread.
#pragma once
#include <cstdint>
#include <string_view>

#include "shared/message.h"

namespace qv {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Sends one message; a failure loses it silently, as the wire protocol allows.
    virtual void send(const Message& message) = 0;
    // The same for one of a stream of records, whose sender may be held back while the
    // peer catches up.
    virtual void sendBulk(const Message& message) { send(message); }
};

// Sends `text` with its terminating NUL counted in the length.
inline void sendText(MessageSink& sink, uint32_t code, uint16_t param16, std::string_view text,
                     uint32_t param32 = 0) {
    sink.send(makeTextMessage(code, text, param16, param32));
}

}  // namespace qv
