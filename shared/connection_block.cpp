// Field-by-field encoding of the 130-byte connection block.
#include "connection_block.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace qv {

namespace {

// Stops at the first NUL within `size`; a field without one is taken whole, so reading never runs
// past the field.
std::string textAt(const uint8_t* begin, size_t size) {
    const void* nul = std::memchr(begin, 0, size);
    const size_t n = nul ? size_t(static_cast<const uint8_t*>(nul) - begin) : size;
    return std::string(reinterpret_cast<const char*>(begin), n);
}

}  // namespace

std::string ConnectionBlock::nameText() const { return textAt(name.data(), name.size()); }

void ConnectionBlock::setName(std::string_view text) {
    // Zeroes all 64 bytes, the mode name at offset 40 included, so setName must come before
    // setModeName on an APPC copy. A 70-byte text keeps 63 bytes plus the NUL.
    name.fill(0);
    const size_t n = std::min(text.size(), BLOCK_NAME_SIZE - 1);
    std::memcpy(name.data(), text.data(), n);
}

std::string ConnectionBlock::modeNameText() const {
    // 106 - 66 = 40: the mode name lives inside `name`, after the 40-byte LU name.
    constexpr size_t at = block_offset::modeName - block_offset::name;
    return textAt(name.data() + at, BLOCK_MODE_NAME_SIZE);
}

void ConnectionBlock::setModeName(std::string_view text) {
    constexpr size_t at = block_offset::modeName - block_offset::name;
    // Clears only the 9 mode-name bytes and leaves the LU name in place; at most 8 characters are
    // copied, so the NUL always fits.
    std::fill(name.begin() + at, name.begin() + at + BLOCK_MODE_NAME_SIZE, uint8_t(0));
    const size_t n = std::min(text.size(), BLOCK_MODE_NAME_SIZE - 1);
    std::memcpy(name.data() + at, text.data(), n);
}

void encodeBlock(const ConnectionBlock& b, uint8_t* out) {
    namespace o = block_offset;
    // Copies 8 bytes, leaving out the literal's NUL. Each field below goes to its fixed offset;
    // `name` ends at 66 + 64 = 130.
    std::memcpy(out + o::signature, BLOCK_SIGNATURE, 8);
    putU16Le(out + o::kind, b.kind);
    putU16Le(out + o::reserved1, b.reserved1);
    // The cast keeps the bit pattern, so a negative handle survives the round trip through
    // decodeBlock.
    putU32Le(out + o::handle, uint32_t(b.handle));
    putU32Le(out + o::address, b.address);
    putU32Le(out + o::receiverThread, b.receiverThread);
    putU32Le(out + o::reserved3, b.reserved3);
    putU32Le(out + o::queueHead, b.queueHead);
    putU32Le(out + o::replyText, b.replyText);
    putU32Le(out + o::queueEvent, b.queueEvent);
    putU32Le(out + o::replyEvent, b.replyEvent);
    putU32Le(out + o::queueMutex, b.queueMutex);
    putU32Le(out + o::reserved4, b.reserved4);
    putU32Le(out + o::sessionCounter, b.sessionCounter);
    putU32Le(out + o::readyEvent, b.readyEvent);
    putU32Le(out + o::closeEvent, b.closeEvent);
    putU16Le(out + o::resourceCounter, b.resourceCounter);
    std::memcpy(out + o::name, b.name.data(), BLOCK_NAME_SIZE);
}

BlockBytes encodeBlock(const ConnectionBlock& block) {
    // Zero-initialised, so no byte of the result is left unset.
    BlockBytes bytes{};
    encodeBlock(block, bytes.data());
    return bytes;
}

// Checks neither signature nor kind; callers use hasBlockSignature and isKnownKind. `in` must hold
// 130 bytes.
ConnectionBlock decodeBlock(const uint8_t* in) {
    namespace o = block_offset;
    ConnectionBlock b;
    b.kind = getU16Le(in + o::kind);
    b.reserved1 = getU16Le(in + o::reserved1);
    b.handle = int32_t(getU32Le(in + o::handle));
    b.address = getU32Le(in + o::address);
    b.receiverThread = getU32Le(in + o::receiverThread);
    b.reserved3 = getU32Le(in + o::reserved3);
    b.queueHead = getU32Le(in + o::queueHead);
    b.replyText = getU32Le(in + o::replyText);
    b.queueEvent = getU32Le(in + o::queueEvent);
    b.replyEvent = getU32Le(in + o::replyEvent);
    b.queueMutex = getU32Le(in + o::queueMutex);
    b.reserved4 = getU32Le(in + o::reserved4);
    b.sessionCounter = getU32Le(in + o::sessionCounter);
    b.readyEvent = getU32Le(in + o::readyEvent);
    b.closeEvent = getU32Le(in + o::closeEvent);
    b.resourceCounter = getU16Le(in + o::resourceCounter);
    std::memcpy(b.name.data(), in + o::name, BLOCK_NAME_SIZE);
    return b;
}

bool hasBlockSignature(const uint8_t* in) { return std::memcmp(in, BLOCK_SIGNATURE, 8) == 0; }

bool isKnownKind(uint16_t kind) { return kind == KIND_NPIPE || kind == KIND_APPC || kind == KIND_TCPIP; }

}  // namespace qv
