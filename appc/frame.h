// The framing every APPC stream uses, between a program and its node (Unix socket) and
// between two nodes (TCP): a 4-byte header (type, a zero byte, the payload length as a
// big-endian u16) and the payload. Reading and writing whole frames on a descriptor,
// and the payloads of the allocate and result frames, field by field.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::appc {

enum class FrameType : uint8_t {
    Allocate = 0x01,         // start a conversation (AllocateRequest)
    Result = 0x02,           // the answer to a request (ResultReply)
    Data = 0x03,             // one record, 0..32767 bytes
    SendRight = 0x04,        // prepare to receive: the receiver may now send
    Deallocate = 0x05,       // the sender ended the conversation normally
    DeallocateAbend = 0x06,  // the partner program went away without deallocating
    ResourceFailure = 0x07,  // the node lost the conversation's link (node to program only)
    DefineTp = 0x10,         // program to node: define the program named by the payload
    DeleteTp = 0x11,         // program to node: delete the definition named by the payload
    Accept = 0x12,           // program to node: wait for a conversation for the named program
};

inline constexpr size_t FRAME_HEADER_SIZE = 4;
inline constexpr size_t MAX_FRAME_PAYLOAD = 32767;

struct Frame {
    FrameType type = FrameType::Data;
    std::vector<uint8_t> payload;
};

enum class ReadOutcome { Frame, Closed, Malformed, TimedOut };

struct FrameRead {
    ReadOutcome outcome = ReadOutcome::Closed;
    Frame frame;
};

// The header and payload of `frame` as bytes; the payload must fit MAX_FRAME_PAYLOAD.
std::vector<uint8_t> encodeFrame(const Frame& frame);

// Reads one whole frame; waits at most `timeoutMs` (negative: no limit). End of stream
// or a reset is Closed; an unknown type, a non-zero reserved byte or an oversized
// length is Malformed.
FrameRead readFrame(int fd, int timeoutMs = -1);

// Writes one whole frame (no SIGPIPE); false when the stream is gone.
bool writeFrame(int fd, const Frame& frame);

// The allocate payload: four names, each a length byte and its ASCII characters.
struct AllocateRequest {
    std::string partnerTp;  // up to 64 characters
    std::string mode;       // up to 8
    std::string partnerLu;  // up to 17
    std::string sourceLu;   // up to 17; set by the node that sends the allocate to a partner node
};

std::vector<uint8_t> encodeAllocate(const AllocateRequest& request);
std::optional<AllocateRequest> decodeAllocate(const std::vector<uint8_t>& payload);

// The result payload: the return code as a big-endian u16, then (after an accept) the
// partner LU name in the rest of the payload.
struct ResultReply {
    int32_t code = 0;
    std::string partnerLu;
};

std::vector<uint8_t> encodeResult(const ResultReply& reply);
std::optional<ResultReply> decodeResult(const std::vector<uint8_t>& payload);

}  // namespace qv::appc
