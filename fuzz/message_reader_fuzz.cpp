// Fuzz target: the message reader with the framing of the named pipe and of TCP/IP,
// over a stream that arrives in reads of chosen sizes.
//
// Input: one control byte, then the stream. Bit 7 of the control byte chooses TCP/IP
// framing (else the named pipe's), bit 6 a bounded wait (else none). Its low six bits,
// when not 0, cut the start of the stream into up to 32 reads of that many bytes; the
// rest arrives in reads of at most 64 KiB. A packet socket delivers each piece as one
// read, so the cuts are the same on every run.
//
// Every message delivered is checked against the stream itself: its header is the 16
// bytes where the previous message ended, its payload the bytes behind them (with the
// spare NUL), or none where the framing skips or refuses it.
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>

#include "fuzz_target.h"
#include "platform/message_channel.h"
#include "shared/message_codes.h"

namespace {

constexpr size_t STREAM_LIMIT = 96 * 1024;  // what the socket holds before anything is read
constexpr size_t SMALL_READS = 32;
constexpr size_t LARGEST_READ = 64 * 1024;  // the reader's buffer: no piece is cut by a read
constexpr int BOUNDED_WAIT_MS = 10000;      // never reached: the whole stream is there

// Sends the stream as packets: `step`-byte pieces first (when step > 0), then large ones.
bool sendInPieces(int fd, const uint8_t* stream, size_t size, size_t step) {
    size_t done = 0;
    for (size_t n = 0; step > 0 && n < SMALL_READS && done < size; ++n) {
        const size_t piece = std::min(step, size - done);
        if (send(fd, stream + done, piece, MSG_DONTWAIT | MSG_NOSIGNAL) != ssize_t(piece)) return false;
        done += piece;
    }
    while (done < size) {
        const size_t piece = std::min(LARGEST_READ, size - done);
        if (send(fd, stream + done, piece, MSG_DONTWAIT | MSG_NOSIGNAL) != ssize_t(piece)) return false;
        done += piece;
    }
    return true;
}

void expectDelivered(const qv::Message& message, const uint8_t* stream, size_t size, size_t at, qv::Framing framing) {
    if (size - at < qv::MESSAGE_HEADER_SIZE) qvfuzz::fail("a message was delivered from less than a header");
    if (!(message.header == qv::decodeHeader(stream + at))) qvfuzz::fail("the header differs from the stream's");
    const uint32_t length = message.header.length;
    const bool skipped = framing == qv::Framing::TcpIp && length > qv::MAX_SOCKET_PAYLOAD;
    if (length == 0 || skipped) {
        if (!message.payload.empty()) qvfuzz::fail("a payload came where there is none");
        return;
    }
    const size_t body = at + qv::MESSAGE_HEADER_SIZE;
    if (size - body < length) qvfuzz::fail("a whole message was delivered from a cut payload");
    if (message.payload.size() != size_t(length) + 1 || message.payload.back() != 0) {
        qvfuzz::fail("the payload is not its length plus the spare NUL");
    }
    if (std::memcmp(message.payload.data(), stream + body, length) != 0) qvfuzz::fail("the payload differs from the stream's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t control = data[0];
    const qv::Framing framing = (control & 0x80) ? qv::Framing::TcpIp : qv::Framing::NamedPipe;
    const int waitMs = (control & 0x40) ? BOUNDED_WAIT_MS : qv::WAIT_FOREVER;
    const uint8_t* stream = data + 1;
    const size_t streamSize = std::min(size - 1, STREAM_LIMIT);

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) qvfuzz::fail("no socket pair");
    qv::UniqueFd reading(ends[0]);
    qv::UniqueFd writing(ends[1]);
    if (!sendInPieces(writing.get(), stream, streamSize, control & 0x3F)) qvfuzz::fail("the socket did not take the stream");
    writing.reset();  // the end of the stream

    qv::MessageReader reader(reading.get(), framing);
    size_t at = 0;  // where the next message starts in the stream
    for (;;) {
        qv::Message message;
        const qv::ReceiveStatus status = reader.receive(message, waitMs);
        if (status == qv::ReceiveStatus::TimedOut) qvfuzz::fail("a bounded receive timed out on a whole stream");
        if (status == qv::ReceiveStatus::Ended) {
            // Only a stream that ends inside a header, or a named-pipe length beyond the limit, ends.
            const bool headerCut = streamSize - at < qv::MESSAGE_HEADER_SIZE;
            const bool refused = !headerCut && framing == qv::Framing::NamedPipe &&
                                 qv::decodeHeader(stream + at).length > qv::MAX_PIPE_PAYLOAD;
            if (!headerCut && !refused) qvfuzz::fail("the reader ended before the stream did");
            break;
        }
        if (status == qv::ReceiveStatus::PayloadCut) {
            if (!(message.header == qv::decodeHeader(stream + at))) qvfuzz::fail("a cut message has a wrong header");
            if (streamSize - at - qv::MESSAGE_HEADER_SIZE >= message.header.length) qvfuzz::fail("a whole payload was called cut");
            if (!message.payload.empty()) qvfuzz::fail("a cut payload was delivered");
            break;
        }
        expectDelivered(message, stream, streamSize, at, framing);
        at += qv::MESSAGE_HEADER_SIZE + message.header.length;
        // A TCP/IP payload that was skipped but cut short ends at the next read.
        if (at > streamSize) at = streamSize;
    }
    return 0;
}
