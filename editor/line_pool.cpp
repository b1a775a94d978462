// LinePool: chunks of zero-filled memory with per-size free lists, and block mappings;
// see line_pool.h.
#include "editor/line_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace qv {

namespace {

// Buffers above this size are allocated on their own rather than from a chunk.
constexpr size_t LARGEST_CHUNK_BUFFER = 65536;
// Chunks of this size and more ask the kernel for huge pages: far fewer page faults
// when a large file is loaded.
constexpr size_t HUGE_PAGE_CHUNK = 4 * 1024 * 1024;
constexpr size_t HUGE_PAGE = 2 * 1024 * 1024;

// Buffers are kept in multiples of 8 bytes: aligned for line records, and large
// enough to hold the free-list link of a returned buffer.
size_t physicalSize(size_t size) { return (size + 7) & ~size_t(7); }

// Large buffers carry this record in front of them so that releaseAll() finds them.
struct LargeHeader {
    LargeHeader* previous;
    LargeHeader* next;
    size_t size;
    size_t padding;  // keeps the buffer behind it 16-byte aligned
};

LargeHeader*& largeList(std::vector<uint8_t*>& freeLists) {
    // Slot 0 of the free lists is never a size; it anchors the list of large buffers.
    return reinterpret_cast<LargeHeader*&>(freeLists[0]);
}

uint8_t* nextFree(uint8_t* buffer) {
    uint8_t* next;
    std::memcpy(&next, buffer, sizeof next);
    return next;
}

// No pool grows beyond the machine's memory: a hostile file (a gigabyte of empty
// lines needs eight gigabytes of line records) then ends its load with a report
// instead of the process being killed for want of memory.
size_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return POOL_NO_LIMIT;
    return size_t(pages) * size_t(pageSize);
}

// Anonymous zero-filled memory reserved without backing until it is touched; mappings
// of HUGE_PAGE_CHUNK and more ask for huge pages.
uint8_t* mapZeroed(size_t size) {
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (size >= HUGE_PAGE_CHUNK) madvise(base, size, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(base);
}

}  // namespace

size_t mappingSize(size_t wanted) {
    const size_t unit = wanted >= HUGE_PAGE ? HUGE_PAGE : size_t(sysconf(_SC_PAGESIZE));
    return (wanted + unit - 1) / unit * unit;
}

size_t poolSizeForFile(long long fileLength) {
    if (fileLength < 0) return POOL_SIZE_NEW;
    if (size_t(fileLength) > POOL_SMALL_FILE_LIMIT) return size_t(fileLength) * 2;
    return POOL_SIZE_SMALL;
}

LinePool::LinePool(size_t reservation, size_t limit)
    : freeLists_(LARGEST_CHUNK_BUFFER / 8 + 1, nullptr),
      firstChunkSize_((std::max(reservation, size_t(4096)) + 4095) & ~size_t(4095)),
      limit_(std::min(limit, physicalMemory())) {}

LinePool::~LinePool() {
    releaseLarge();
    for (const Chunk& chunk : chunks_) munmap(chunk.base, chunk.size);
}

void LinePool::releaseLarge() {
    for (LargeHeader* header = largeList(freeLists_); header != nullptr;) {
        LargeHeader* next = header->next;
        largeBytes_ -= header->size;
        std::free(header);
        header = next;
    }
    largeList(freeLists_) = nullptr;
}

bool LinePool::addChunk(size_t atLeast) {
    const size_t size =
        mappingSize(std::max(atLeast, chunks_.empty() ? firstChunkSize_ : std::max(firstChunkSize_, chunks_.back().size)));
    uint8_t* base = mapZeroed(size);
    if (base == nullptr) return false;
    chunks_.push_back({base, size});
    bump_ = base;
    bumpEnd_ = base + size;
    return true;
}

uint8_t* LinePool::allocateLarge(size_t size) {
    if (size > SIZE_MAX - sizeof(LargeHeader)) return nullptr;
    const size_t total = sizeof(LargeHeader) + size;
    if (!fitsLimit(total)) return nullptr;
    auto* header = static_cast<LargeHeader*>(std::calloc(1, total));
    if (header == nullptr) return nullptr;
    LargeHeader*& head = largeList(freeLists_);
    header->size = total;
    header->next = head;
    if (head != nullptr) head->previous = header;
    head = header;
    largeBytes_ += total;
    return reinterpret_cast<uint8_t*>(header + 1);
}

uint8_t* LinePool::allocate(size_t size) {
    const size_t physical = physicalSize(size == 0 ? 1 : size);
    if (physical > LARGEST_CHUNK_BUFFER) return allocateLarge(size);
    uint8_t*& head = freeLists_[physical / 8];
    if (head != nullptr) {
        uint8_t* buffer = head;
        head = nextFree(buffer);
        std::memset(buffer, 0, physical);
        return buffer;
    }
    if (!fitsLimit(physical)) return nullptr;
    if (size_t(bumpEnd_ - bump_) < physical && !addChunk(physical)) return nullptr;
    uint8_t* buffer = bump_;
    bump_ += physical;
    chunkBytes_ += physical;
    return buffer;  // chunk memory comes zero-filled from the kernel
}

void LinePool::release(uint8_t* buffer, size_t size) {
    if (buffer == nullptr) return;
    const size_t physical = physicalSize(size == 0 ? 1 : size);
    if (physical > LARGEST_CHUNK_BUFFER) {
        LargeHeader* header = reinterpret_cast<LargeHeader*>(buffer) - 1;
        LargeHeader*& head = largeList(freeLists_);
        if (header->previous != nullptr) header->previous->next = header->next;
        else head = header->next;
        if (header->next != nullptr) header->next->previous = header->previous;
        largeBytes_ -= header->size;
        std::free(header);
        return;
    }
    uint8_t*& head = freeLists_[physical / 8];
    std::memcpy(buffer, &head, sizeof head);
    head = buffer;
}

void LinePool::releaseAll() {
    releaseLarge();
    std::fill(freeLists_.begin(), freeLists_.end(), nullptr);
    if (chunks_.empty()) return;
    Chunk& first = chunks_.front();
    const bool bumpInFirst = bump_ >= first.base && bump_ <= first.base + first.size;
    const size_t used = bumpInFirst ? size_t(bump_ - first.base) : first.size;
    for (size_t i = 1; i < chunks_.size(); ++i) munmap(chunks_[i].base, chunks_[i].size);
    chunks_.resize(1);
    chunkBytes_ = 0;
    // Gives the used pages back; the kernel hands them out zero-filled again.
    madvise(first.base, (used + 4095) & ~size_t(4095), MADV_DONTNEED);
    bump_ = first.base;
    bumpEnd_ = first.base + first.size;
}

uint8_t* LinePool::mapBlock(size_t size) {
    if (!fitsLimit(size)) return nullptr;
    uint8_t* base = mapZeroed(size);
    if (base != nullptr) blockBytes_ += size;
    return base;
}

void LinePool::unmapBlock(uint8_t* base, size_t size) {
    munmap(base, size);
    blockBytes_ -= size;
}

}  // namespace qv
