// LinePool: the private memory of one document, from which every line text and every
// block of line records is taken and to which each is returned. Released as a whole.
//
// Small buffers come from large zero-filled chunks (bump allocation) and go back to
// free lists kept per exact size; large buffers are allocated on their own; blocks of
// shared text (text_blocks.h) are mappings of their own. The pool never throws: when
// its limit or the system's memory is reached, allocate() and mapBlock() return nullptr
// and the caller reports it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Pool sizes of a new document (the first chunk it reserves).
inline constexpr size_t POOL_SIZE_NEW = 0x800000;     // File New, no file name, pipe mode
inline constexpr size_t POOL_SIZE_SMALL = 0x200000;   // existing file of at most 0xFFFFF bytes
inline constexpr size_t POOL_SMALL_FILE_LIMIT = 0xFFFFF;
inline constexpr size_t POOL_NO_LIMIT = SIZE_MAX;

// The first reservation for a file of `fileLength` bytes (-1: the length is unknown).
size_t poolSizeForFile(long long fileLength);

// The size of a mapping that holds `wanted` bytes: whole pages, and whole huge pages
// from one huge page on (the kernel then places it on a huge-page boundary, so that
// every page of it can be a huge one).
size_t mappingSize(size_t wanted);

class LinePool {
public:
    // `reservation`: size of the first chunk; later chunks are at least as large.
    // `limit`: the most the pool may hold in all (bytes handed out of chunks, large
    // buffers and blocks together); never more than the machine's physical memory.
    // Reserved but untouched chunk memory costs nothing and does not count.
    explicit LinePool(size_t reservation = POOL_SIZE_NEW, size_t limit = POOL_NO_LIMIT);
    ~LinePool();
    LinePool(const LinePool&) = delete;
    LinePool& operator=(const LinePool&) = delete;

    // A zero-filled buffer of `size` bytes (size > 0), or nullptr when the pool is exhausted.
    uint8_t* allocate(size_t size);
    // Returns a buffer of `size` bytes taken from allocate().
    void release(uint8_t* buffer, size_t size);
    // Returns every buffer at once; the first chunk is kept for reuse. Blocks stay:
    // their owner unmaps them.
    void releaseAll();

    // A zero-filled, page-aligned mapping of `size` bytes (a multiple of the page size)
    // for a block of shared text, or nullptr past the limit. Given back with unmapBlock().
    uint8_t* mapBlock(size_t size);
    void unmapBlock(uint8_t* base, size_t size);

    // Bytes the pool holds now: handed out of chunks (returned buffers included, as they
    // stay in the pool for reuse), large buffers and blocks.
    size_t bytesHeld() const { return chunkBytes_ + largeBytes_ + blockBytes_; }
    size_t limit() const { return limit_; }

private:
    struct Chunk {
        uint8_t* base;
        size_t size;
    };
    bool fitsLimit(size_t more) const { return more <= limit_ && bytesHeld() <= limit_ - more; }
    bool addChunk(size_t atLeast);
    uint8_t* allocateLarge(size_t size);
    void releaseLarge();

    std::vector<Chunk> chunks_;
    std::vector<uint8_t*> freeLists_;  // index: physical size of the buffers
    uint8_t* bump_ = nullptr;          // next free byte of the newest chunk
    uint8_t* bumpEnd_ = nullptr;
    size_t firstChunkSize_;
    size_t chunkBytes_ = 0;  // handed out of chunks since the last releaseAll()
    size_t largeBytes_ = 0;
    size_t blockBytes_ = 0;
    size_t limit_;
};

}  // namespace qv
