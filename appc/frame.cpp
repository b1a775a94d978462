// Frames on a stream: header layout, whole-frame reads with a bound, whole-frame
// writes, and the allocate and result payloads.
#include "frame.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "appc/return_codes.h"
#include "platform/deadline.h"
#include "platform/named_pipe.h"
#include "shared/byte_order.h"

namespace qv::appc {

namespace {

bool knownType(uint8_t type) {
    // This switch lists every enumerator, and it alone decides which header type bytes readFrame
    // accepts. A FrameType added without a case here makes its frames Malformed.
    switch (FrameType(type)) {
        case FrameType::Allocate:
        case FrameType::Result:
        case FrameType::Data:
        case FrameType::SendRight:
        case FrameType::Deallocate:
        case FrameType::DeallocateAbend:
        case FrameType::ResourceFailure:
        case FrameType::DefineTp:
        case FrameType::DeleteTp:
        case FrameType::Accept:
            return true;
    }
    return false;
}

// Fill is how a fill ended. readFrame maps Closed and TimedOut onto its own outcomes.
enum class Fill { Done, Closed, TimedOut };

// Reads exactly `size` bytes before the deadline.
Fill readExactly(int fd, uint8_t* into, size_t size, const Deadline& deadline) {
    // done counts the bytes already in `into`, so a short read continues where it stopped. Poll
    // runs before each read against one shared deadline, which bounds the whole fill rather than
    // each read.
    size_t done = 0;
    while (done < size) {
        pollfd waitFor{fd, POLLIN, 0};
        const int ready = poll(&waitFor, 1, deadline.pollTimeout());
        // An interrupted poll or read is retried against the same deadline rather than counted as
        // a failure.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Fill::Closed;
        if (ready == 0) return Fill::TimedOut;
        const ssize_t got = ::read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 is end of stream. Any other read error, such as a reset, is also Closed.
        if (got <= 0) return Fill::Closed;
        done += size_t(got);
    }
    return Fill::Done;
}

void appendName(std::vector<uint8_t>& out, const std::string& name) {
    // One length byte goes before the characters, so takeName can read the four names back in
    // order.
    out.push_back(uint8_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// Reads the name at `at` and moves past it. It returns false when no length byte is left, the
// length exceeds maxLength, or fewer bytes remain than announced. For example, {3,'A','B'} fails:
// the length is 3 but only 2 bytes follow.
bool takeName(const std::vector<uint8_t>& in, size_t& at, size_t maxLength, std::string& name) {
    if (at >= in.size()) return false;
    const size_t length = in[at++];
    // The test is written as size minus at. After at++, at is at most in.size(), so the
    // subtraction cannot wrap.
    if (length > maxLength || in.size() - at < length) return false;
    name.assign(in.begin() + long(at), in.begin() + long(at + length));
    at += length;
    return true;
}

}  // namespace

std::vector<uint8_t> encodeFrame(const Frame& frame) {
    const size_t length = frame.payload.size();
    std::vector<uint8_t> bytes;
    bytes.reserve(FRAME_HEADER_SIZE + length);
    // The header bytes are sized first and filled in place, then the payload is appended. The
    // reserve keeps that to one allocation.
    bytes.resize(FRAME_HEADER_SIZE);
    bytes[0] = uint8_t(frame.type);
    bytes[1] = 0;
    // The length is cut to 16 bits, hence the MAX_FRAME_PAYLOAD precondition. A 5-byte Data frame
    // encodes as 03 00 00 05 followed by its five bytes.
    putU16Be(&bytes[2], uint16_t(length));
    bytes.insert(bytes.end(), frame.payload.begin(), frame.payload.end());
    return bytes;
}

FrameRead readFrame(int fd, int timeoutMs) {
    // One deadline covers both header and payload. A 100 ms timeout therefore bounds the whole
    // frame, not each half.
    const Deadline deadline = Deadline::after(timeoutMs);
    uint8_t header[FRAME_HEADER_SIZE];
    FrameRead result;
    const Fill headerFill = readExactly(fd, header, sizeof header, deadline);
    if (headerFill != Fill::Done) {
        result.outcome = headerFill == Fill::TimedOut ? ReadOutcome::TimedOut : ReadOutcome::Closed;
        return result;
    }
    const size_t length = getU16Be(&header[2]);
    // The header is checked before any payload is allocated or read. After a Malformed result, the
    // unread payload is still in the stream, so later reads do not start at a frame boundary.
    if (!knownType(header[0]) || header[1] != 0 || length > MAX_FRAME_PAYLOAD) {
        result.outcome = ReadOutcome::Malformed;
        return result;
    }
    result.frame.type = FrameType(header[0]);
    // A length of 0 is valid: the payload stays empty, and readExactly returns Done without
    // polling.
    result.frame.payload.resize(length);
    const Fill payloadFill = readExactly(fd, result.frame.payload.data(), length, deadline);
    if (payloadFill != Fill::Done) {
        result.outcome = payloadFill == Fill::TimedOut ? ReadOutcome::TimedOut : ReadOutcome::Closed;
        return result;
    }
    result.outcome = ReadOutcome::Frame;
    return result;
}

bool writeFrame(int fd, const Frame& frame) {
    const std::vector<uint8_t> bytes = encodeFrame(frame);
    // Header and payload sit in one buffer and go out in a single sendAll call.
    return sendAll(fd, bytes.data(), bytes.size());
}

std::vector<uint8_t> encodeAllocate(const AllocateRequest& request) {
    std::vector<uint8_t> out;
    // The order is partnerTp, mode, partnerLu, sourceLu, and decodeAllocate reads them in that
    // same order.
    appendName(out, request.partnerTp);
    appendName(out, request.mode);
    appendName(out, request.partnerLu);
    appendName(out, request.sourceLu);
    return out;
}

std::optional<AllocateRequest> decodeAllocate(const std::vector<uint8_t>& payload) {
    AllocateRequest request;
    size_t at = 0;
    // The final comparison rejects any bytes left after the four names.
    if (!takeName(payload, at, MAX_TP_NAME, request.partnerTp) || !takeName(payload, at, MAX_MODE_NAME, request.mode) ||
        !takeName(payload, at, MAX_LU_NAME, request.partnerLu) || !takeName(payload, at, MAX_LU_NAME, request.sourceLu) ||
        at != payload.size())
        return std::nullopt;
    return request;
}

std::vector<uint8_t> encodeResult(const ResultReply& reply) {
    std::vector<uint8_t> out(2);
    // The code is cut to 16 bits and read back unsigned, so only codes 0 to 65535 survive the
    // round trip.
    putU16Be(out.data(), uint16_t(reply.code));
    out.insert(out.end(), reply.partnerLu.begin(), reply.partnerLu.end());
    return out;
}

std::optional<ResultReply> decodeResult(const std::vector<uint8_t>& payload) {
    // The partner LU is whatever follows the code, at most MAX_LU_NAME bytes, and its characters
    // are not checked. A 2-byte payload gives an empty name.
    if (payload.size() < 2 || payload.size() > 2 + MAX_LU_NAME) return std::nullopt;
    ResultReply reply;
    reply.code = getU16Be(payload.data());
    reply.partnerLu.assign(payload.begin() + 2, payload.end());
    return reply;
}

}  // namespace qv::appc
