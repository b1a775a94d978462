// Test helpers for the connection program: messages turned into the bytes a client
// sends (and back, as the receiver delivers them), and a sink that records every
// outgoing message as its wire bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "conn/message_sink.h"
#include "shared/message.h"
#include "shared/message_header.h"

namespace qvtest {

using Bytes = std::vector<uint8_t>;

// Header and payload as they travel.
inline Bytes wireBytes(const qv::Message& message) {
    const qv::HeaderBytes header = qv::encodeHeader(message.header);
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), message.payload.begin(), message.payload.end());
    return bytes;
}

// What the receiver hands the executor for these wire bytes: the decoded header and
// `length` payload bytes with one spare NUL (no payload when `length` is 0).
inline qv::Message receivedMessage(const Bytes& bytes) {
    qv::Message message;
    message.header = qv::decodeHeader(bytes.data());
    if (message.header.length > 0) {
        message.payload.assign(bytes.begin() + 16, bytes.begin() + 16 + message.header.length);
        message.payload.push_back(0);
    }
    return message;
}

// The bytes of MSG_EVENT with `text` for `id`, written out field by field.
inline Bytes eventBytes(uint16_t id, const std::string& text) {
    const uint32_t length = uint32_t(text.size() + 1);
    Bytes bytes = {0x03, 0x00, 0x00, 0x04,
                   uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
                   0x00, 0x00,
                   uint8_t(id >> 8), uint8_t(id),
                   0x00, 0x00, 0x00, 0x00};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Records every message sent, as wire bytes, from any thread.
class CapturingSink : public qv::MessageSink {
public:
    void send(const qv::Message& message) override {
        std::lock_guard<std::mutex> hold(lock_);
        sent_.push_back(wireBytes(message));
    }
    std::vector<Bytes> sent() {
        std::lock_guard<std::mutex> hold(lock_);
        return sent_;
    }
    std::vector<Bytes> take() {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<Bytes> all = std::move(sent_);
        sent_.clear();
        return all;
    }

private:
    std::mutex lock_;
    std::vector<Bytes> sent_;
};

// A readable form of wire bytes for failure messages.
inline std::string describe(const Bytes& bytes) {
    std::string out;
    char hex[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i >= 16 && bytes[i] >= 0x20 && bytes[i] < 0x7F) {
            out += char(bytes[i]);
        } else {
            std::snprintf(hex, sizeof hex, "%02x ", bytes[i]);
            out += hex;
        }
    }
    return out;
}

}  // namespace qvtest
