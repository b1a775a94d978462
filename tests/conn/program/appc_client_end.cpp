// The test client's APPC end: set-up, whole records out and in, and its end.
#include "appc_client_end.h"

#include <algorithm>
#include <chrono>

#include "shared/message_header.h"

namespace qvtest {

namespace {

// The largest record one receiveRecord call takes in.
constexpr uint16_t LARGEST_RECORD = 32767;
// send() cuts payloads into records of at most this many bytes.
constexpr size_t PIECE = 4096;
constexpr char MODE[] = "#INTER";

}  // namespace

AppcClientEnd::AppcClientEnd(const qv::appc::AppcEntries& entries)
    : verbs_(entries, qv::appc::WhenNodeMissing::Fail) {}

AppcClientEnd::~AppcClientEnd() { close(); }

// Order: the receiving program's conversation is set up and turned to receiving before the thread
// starts, and only then the sending side; an early return leaves the started flags as they are, so
// close() ends whatever was started.
uint16_t AppcClientEnd::open(unsigned long number, const std::string& partnerLu) {
    // Names are stored before any verb, so close() deletes the program pair even when the first
    // startTp fails.
    receiveProgramName_ = qv::appc::receiveProgramName(number) + ".REXX";
    sendProgramName_ = qv::appc::sendProgramName(number) + ".REXX";
    if (const uint16_t code = verbs_.startTp(receiveProgramName_, receiving_)) return code;
    receivingStarted_ = true;
    if (const uint16_t code =
            verbs_.allocate(receiving_, MODE, qv::appc::sendProgramName(number), partnerLu, receiveConversation_)) {
        return code;
    }
    if (const uint16_t code = verbs_.prepareToReceive(receiving_, receiveConversation_)) return code;
    thread_ = std::thread([this] { receiveAll(); });
    if (const uint16_t code = verbs_.startTp(sendProgramName_, sending_)) return code;
    sendingStarted_ = true;
    return verbs_.allocate(sending_, MODE, qv::appc::receiveProgramName(number), partnerLu, sendConversation_);
}

bool AppcClientEnd::sendRecord(const std::vector<uint8_t>& record) {
    return verbs_.sendData(sending_, sendConversation_, record.data(), uint16_t(record.size())) == 0;
}

// The header's length always comes from the payload; a 9000-byte payload goes out as the header
// record, then 4096, 4096 and 808 bytes, and an empty payload as the header record alone.
bool AppcClientEnd::send(const qv::Message& message) {
    qv::MessageHeader header = message.header;
    header.length = uint32_t(message.payload.size());
    const qv::HeaderBytes headerBytes = qv::encodeHeader(header);
    if (!sendRecord(std::vector<uint8_t>(headerBytes.begin(), headerBytes.end()))) return false;
    for (size_t at = 0; at < message.payload.size(); at += PIECE) {
        const auto first = message.payload.begin() + long(at);
        if (!sendRecord(std::vector<uint8_t>(first, first + long(std::min(PIECE, message.payload.size() - at))))) {
            return false;
        }
    }
    return true;
}

bool AppcClientEnd::receiveRecord(std::vector<uint8_t>& record) {
    // Made full size before each receive, then trimmed to the bytes that came.
    record.assign(LARGEST_RECORD, 0);
    uint16_t received = 0;
    if (verbs_.receiveAndWait(receiving_, receiveConversation_, record.data(), LARGEST_RECORD, received) != 0) {
        return false;
    }
    record.resize(received);
    return true;
}

// Each message: a record taken as the header, then records until its payload is in.
void AppcClientEnd::receiveAll() {
    // A failed receive or a first record shorter than a header ends the loop; payload records are
    // appended whole, so a last record overshooting header.length stays in the payload.
    for (;;) {
        AppcReceived received;
        std::vector<uint8_t> record;
        bool whole = receiveRecord(record) && record.size() >= qv::MESSAGE_HEADER_SIZE;
        if (whole) {
            received.records.push_back(uint16_t(record.size()));
            received.message.header = qv::decodeHeader(record.data());
            while (whole && received.message.payload.size() < received.message.header.length) {
                whole = receiveRecord(record);
                received.records.push_back(uint16_t(record.size()));
                received.message.payload.insert(received.message.payload.end(), record.begin(), record.end());
            }
        }
        // A NUL goes after any non-empty payload; an empty payload gets none.
        if (whole && received.message.header.length > 0) received.message.payload.push_back(0);
        // The lock is held only to publish the finished message or the end, never while receiving.
        std::lock_guard<std::mutex> hold(lock_);
        if (!whole) {
            ended_ = true;
            arrived_.notify_all();
            return;
        }
        queue_.push_back(std::move(received));
        arrived_.notify_all();
    }
}

// False on time-out, or once ended with nothing queued; messages queued before the end are still
// handed out first.
bool AppcClientEnd::receive(AppcReceived& received, int timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    if (!arrived_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty() || ended_; }) ||
        queue_.empty()) {
        return false;
    }
    received = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

// The record sizes are dropped, leaving only the message.
bool AppcClientEnd::receive(qv::Message& message, int timeoutMs) {
    AppcReceived received;
    if (!receive(received, timeoutMs)) return false;
    message = std::move(received.message);
    return true;
}

bool AppcClientEnd::ended() {
    std::lock_guard<std::mutex> hold(lock_);
    return ended_;
}

// The programs are ended before the join, since the thread may still wait in receiveAndWait; flags
// and name are cleared, so a second call, as from the destructor, ends and deletes nothing again.
void AppcClientEnd::close() {
    if (sendingStarted_) verbs_.tpEnded(sending_);
    if (receivingStarted_) verbs_.tpEnded(receiving_);
    sendingStarted_ = receivingStarted_ = false;
    if (thread_.joinable()) thread_.join();
    if (!receiveProgramName_.empty()) verbs_.deleteTpPair(receiveProgramName_, sendProgramName_);
    receiveProgramName_.clear();
}

}  // namespace qvtest
