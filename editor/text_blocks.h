// TextBlocks: the large blocks a load reads its input into. The lines it loads keep
// pointing at their bytes there instead of holding copies; a line gets a buffer of its
// own only when it is changed. Each block counts its holders (the line store's blocks of
// lines that have text in it), and a block that no source reads into any more is
// unmapped as soon as its last holder lets go, that is once its last line is changed,
// emptied or removed: memory comes back one whole block at a time. The blocks' memory
// comes from the document's LinePool and counts against its limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/line_pool.h"

namespace qv {

// One block. This record stands at the start of the block's own mapping.
struct TextBlock {
    uint8_t* bytes;  // where reading goes: right behind this record
    size_t size;     // bytes at `bytes`
    size_t mapped;   // size of the whole mapping
    uint64_t holders;  // what keeps text in the block
    bool reading;    // a source may still read into it

    // True when `count` bytes at `text` lie inside the block.
    bool holds(const uint8_t* text, size_t count) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(text);
        const uintptr_t begin = reinterpret_cast<uintptr_t>(bytes);
        return at >= begin && at - begin <= size && count <= size - (at - begin);
    }
    uint32_t offsetOf(const uint8_t* text) const { return uint32_t(text - bytes); }
};

// No block is larger, so that an offset inside a block fits 31 bits.
inline constexpr size_t TEXT_BLOCK_LIMIT = size_t(1) << 30;

class TextBlocks {
public:
    explicit TextBlocks(LinePool& pool);
    ~TextBlocks();  // unmaps every block
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // A fresh block of at least `atLeast` bytes for a source to read into, or nullptr
    // when the pool's limit refuses it. Successive blocks grow from 1 MiB to 16 MiB.
    TextBlock* open(size_t atLeast);
    // The source reads no more into `block`; its bytes from `keptUpTo` on hold no line,
    // and their pages are given back. A block without holders is unmapped.
    void close(TextBlock* block, size_t keptUpTo);
    // A holder starts keeping text in `block`, or lets go of it; the last holder to let go
    // of a closed block unmaps it.
    void hold(TextBlock* block) { ++block->holders; }
    void letGo(TextBlock* block);
    // Unmaps every block; no line and no source may use them any more.
    void releaseAll();

private:
    void unmap(TextBlock* block);

    LinePool& pool_;
    std::vector<TextBlock*> blocks_;
    size_t nextSize_;
};

}  // namespace qv
