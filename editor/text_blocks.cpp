// Blocks of loaded text shared by the lines read into them; see text_blocks.h.
#include "editor/text_blocks.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace qv {

namespace {

// Block sizes start at 1 MiB and double up to 16 MiB.
constexpr size_t FIRST_BLOCK = size_t(1) << 20;
constexpr size_t LARGEST_BLOCK = size_t(16) << 20;
// Room for the TextBlock record in front of the bytes, keeping them 64-byte aligned.
constexpr size_t RECORD_ROOM = 64;
static_assert(sizeof(TextBlock) <= RECORD_ROOM);

size_t pageSize() {
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

size_t roundUp(size_t value, size_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

TextBlocks::TextBlocks(LinePool& pool) : pool_(pool), nextSize_(FIRST_BLOCK) {}

TextBlocks::~TextBlocks() { releaseAll(); }

TextBlock* TextBlocks::open(size_t atLeast) {
    // This checks first, so `atLeast + RECORD_ROOM` cannot overflow.
    if (atLeast > TEXT_BLOCK_LIMIT - RECORD_ROOM) return nullptr;
    const size_t mapped = mappingSize(std::max(nextSize_, atLeast + RECORD_ROOM));
    if (mapped > TEXT_BLOCK_LIMIT) return nullptr;
    uint8_t* base = pool_.mapBlock(mapped);
    if (base == nullptr) return nullptr;
    // The record is built in place at the mapping's start, and reading begins RECORD_ROOM bytes
    // in. A new block starts with no holders and open for reading.
    blocks_.push_back(new (base) TextBlock{base + RECORD_ROOM, mapped - RECORD_ROOM, mapped, 0, true});
    // Each open doubles the next block's size: 1, 2, 4, 8, 16, 16 MiB.
    nextSize_ = std::min(nextSize_ * 2, LARGEST_BLOCK);
    return blocks_.back();
}

void TextBlocks::close(TextBlock* block, size_t keptUpTo) {
    block->reading = false;
    // A block that no line holds goes at once.
    if (block->holders == 0) {
        unmap(block);
        return;
    }
    uint8_t* const base = reinterpret_cast<uint8_t*>(block);
    // Pages wholly past the kept bytes are given back while the mapping stays. Example: keptUpTo
    // 10000 with 4096-byte pages: the free part starts at roundUp(10064) = 12288.
    const size_t firstFree = roundUp(RECORD_ROOM + keptUpTo, pageSize());
    if (firstFree < block->mapped) madvise(base + firstFree, block->mapped - firstFree, MADV_DONTNEED);
}

void TextBlocks::letGo(TextBlock* block) {
    // A block still open for reading stays mapped without holders; close() unmaps it then.
    if (--block->holders == 0 && !block->reading) unmap(block);
}

void TextBlocks::unmap(TextBlock* block) {
    const auto at = std::find(blocks_.begin(), blocks_.end(), block);
    if (at != blocks_.end()) {
        *at = blocks_.back();
        blocks_.pop_back();
    }
    pool_.unmapBlock(reinterpret_cast<uint8_t*>(block), block->mapped);
}

void TextBlocks::releaseAll() {
    for (TextBlock* block : blocks_) pool_.unmapBlock(reinterpret_cast<uint8_t*>(block), block->mapped);
    blocks_.clear();
    // After a release the next block starts small again.
    nextSize_ = FIRST_BLOCK;
}

}  // namespace qv
