// ConnectionBlock: the 130-byte record that describes one connection. The agent makes
// it in the shared heap, qvconn attaches to it, and the client keeps its own copy (the
// bytes travel to the client after each hand-off). Numbers are little-endian; the
// record is read and written field by field, never as a packed struct.
//
// Holders: in the shared copy `handle` is the accepted socket (TCP/IP) or 0, and
// `sessionCounter`, `readyEvent`, `closeEvent` hold heap offsets that agent and qvconn
// agree on. In the client copy the same fields hold the client's own values.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

inline constexpr size_t CONNECTION_BLOCK_SIZE = 130;
inline constexpr size_t BLOCK_NAME_SIZE = 64;          // including the terminating NUL
inline constexpr size_t BLOCK_LU_NAME_SIZE = 40;       // APPC client copy: partner LU at 66..105
inline constexpr size_t BLOCK_MODE_NAME_SIZE = 9;      // APPC client copy: mode name at 106
inline constexpr char BLOCK_SIGNATURE[] = "$CONNBLK";  // 8 bytes, no NUL on the wire

// The agent allocates each shared block together with the words it shares with qvconn:
// readyEvent and closeEvent (their offsets are also stored in the block), the agent's
// generation stamp of the allocation, and the session mark, which is 1 while the qvconn
// serving the block counts its session (so the agent can give the count back for a
// qvconn that died). Every word is 32-bit, little-endian, 4-aligned.
inline constexpr size_t BLOCK_READY_EVENT_AT = 132;
inline constexpr size_t BLOCK_CLOSE_EVENT_AT = 136;
inline constexpr size_t BLOCK_GENERATION_AT = 140;
inline constexpr size_t BLOCK_SESSION_MARK_AT = 144;
inline constexpr size_t BLOCK_ALLOCATION_SIZE = 148;

inline constexpr uint16_t KIND_NPIPE = 0x6001;
inline constexpr uint16_t KIND_APPC = 0x6002;
inline constexpr uint16_t KIND_TCPIP = 0x6003;

// Byte offsets of every field.
namespace block_offset {
inline constexpr size_t signature = 0;
inline constexpr size_t kind = 8;
inline constexpr size_t reserved1 = 10;
inline constexpr size_t handle = 12;
inline constexpr size_t address = 16;
inline constexpr size_t receiverThread = 20;
inline constexpr size_t reserved3 = 24;
inline constexpr size_t queueHead = 28;
inline constexpr size_t replyText = 32;
inline constexpr size_t queueEvent = 36;
inline constexpr size_t replyEvent = 40;
inline constexpr size_t queueMutex = 44;
inline constexpr size_t reserved4 = 48;
inline constexpr size_t sessionCounter = 52;
inline constexpr size_t readyEvent = 56;
inline constexpr size_t closeEvent = 60;
inline constexpr size_t resourceCounter = 64;
inline constexpr size_t name = 66;
inline constexpr size_t modeName = 106;
}  // namespace block_offset

struct ConnectionBlock {
    uint16_t kind = 0;
    uint16_t reserved1 = 0;
    int32_t handle = 0;
    uint32_t address = 0;
    uint32_t receiverThread = 0;
    uint32_t reserved3 = 0;
    uint32_t queueHead = 0;
    uint32_t replyText = 0;
    uint32_t queueEvent = 0;
    uint32_t replyEvent = 0;
    uint32_t queueMutex = 0;
    uint32_t reserved4 = 0;
    uint32_t sessionCounter = 0;
    uint32_t readyEvent = 0;
    uint32_t closeEvent = 0;
    uint16_t resourceCounter = 0;
    std::array<uint8_t, BLOCK_NAME_SIZE> name{};  // NUL-terminated text (APPC: LU name + mode)

    // `name` as text (up to its first NUL).
    std::string nameText() const;
    // Stores `text` in `name`, cut to 63 bytes so the NUL always fits; the rest is zeroed.
    void setName(std::string_view text);
    // APPC client copy: the mode name at offset 106 (inside `name`), at most 8 characters.
    std::string modeNameText() const;
    void setModeName(std::string_view text);

    bool operator==(const ConnectionBlock&) const = default;
};

using BlockBytes = std::array<uint8_t, CONNECTION_BLOCK_SIZE>;

// Writes the block with its signature into 130 bytes at `out`.
void encodeBlock(const ConnectionBlock& block, uint8_t* out);
BlockBytes encodeBlock(const ConnectionBlock& block);

// Reads the fields of 130 bytes at `in` (the signature is checked separately).
ConnectionBlock decodeBlock(const uint8_t* in);

// True when the 8 bytes at `in` are "$CONNBLK".
bool hasBlockSignature(const uint8_t* in);

// True when `kind` is one of the three connection kinds.
bool isKnownKind(uint16_t kind);

}  // namespace qv
