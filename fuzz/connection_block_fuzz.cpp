// Fuzz target: the connection-block reader.
//
// Input: the 130 bytes of a block (a shorter input is filled with zeros, a longer one
// cut). A block with its signature must write back as exactly the bytes it was read
// from, and its texts never reach beyond their fields.
#include <algorithm>
#include <cstring>

#include "fuzz_target.h"
#include "shared/connection_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::BlockBytes bytes{};
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    const qv::ConnectionBlock block = qv::decodeBlock(bytes.data());
    qv::isKnownKind(block.kind);
    if (block.nameText().size() > qv::BLOCK_NAME_SIZE) qvfuzz::fail("a block name reaches beyond its field");
    if (block.modeNameText().size() > qv::BLOCK_MODE_NAME_SIZE) qvfuzz::fail("a mode name reaches beyond its field");
    if (qv::hasBlockSignature(bytes.data()) && qv::encodeBlock(block) != bytes) {
        qvfuzz::fail("a signed block does not write back as it was read");
    }

    qv::ConnectionBlock renamed = block;
    renamed.setName(block.nameText());
    const std::string name = renamed.nameText();
    if (name.size() >= qv::BLOCK_NAME_SIZE || block.nameText().compare(0, name.size(), name) != 0) {
        qvfuzz::fail("a stored name is not the text cut to 63 bytes");
    }
    return 0;
}
