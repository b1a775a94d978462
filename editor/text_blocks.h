// TextBlocks: the large blocks a load reads its input into. The lines it loads keep
// pointing at their bytes there instead of holding copies; a line gets a buffer of its
// own only when it is changed. Each block counts the lines whose text lies in it, and a
// block that no source reads into any more is unmapped as soon as its last line lets go
// (changed, emptied or removed): memory comes back one whole block at a time. The
// blocks' memory comes from the document's LinePool and counts against its limit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "editor/line_pool.h"

namespace qv {

// One block. This record stands at the start of the block's own mapping.
struct TextBlock {
    uint8_t* bytes;  // where reading goes: right behind this record
    size_t size;     // bytes at `bytes`
    size_t mapped;   // size of the whole mapping
    uint64_t lines;  // lines whose text lies in the block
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
    // The pages for the first `expected` bytes (what the source expects to read there)
    // are faulted in meanwhile on a thread of their own, so that the kernel fills fresh
    // memory with zeros beside the load instead of inside its reads.
    TextBlock* open(size_t atLeast, size_t expected = 0);
    // The source reads no more into `block`; its bytes from `keptUpTo` on hold no line,
    // and their pages are given back. A block no line holds is unmapped.
    void close(TextBlock* block, size_t keptUpTo);
    // A line takes its text from `block`, or lets go of it; the last line to let go of a
    // closed block unmaps it.
    void hold(TextBlock* block) { ++block->lines; }
    void letGo(TextBlock* block);
    // Unmaps every block; no line and no source may use them any more.
    void releaseAll();

private:
    void unmap(TextBlock* block);
    // Waits for the filler when it works on `block` (nullptr: on any block), before
    // pages of that block are given back.
    void joinFiller(const TextBlock* block);

    LinePool& pool_;
    std::vector<TextBlock*> blocks_;
    size_t nextSize_;
    std::thread filler_;  // faults in the pages of the newest block
    const TextBlock* filling_ = nullptr;
};

}  // namespace qv
