// LinePool: the private memory of one document, from which every line text and every
// block of line records is taken and to which each is returned. Released as a whole.
//
// Small buffers come from large zero-filled chunks (bump allocation) and go back to
// free lists kept per exact size; large buffers are allocated on their own. The pool
// never throws: when its limit or the system's memory is reached, allocate() returns
// nullptr and the caller reports it.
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

class LinePool {
public:
    // `reservation`: size of the first chunk; later chunks are at least as large.
    // `limit`: the most the pool may hold in all (chunks and large buffers together);
    // never more than the machine's physical memory.
    explicit LinePool(size_t reservation = POOL_SIZE_NEW, size_t limit = POOL_NO_LIMIT);
    ~LinePool();
    LinePool(const LinePool&) = delete;
    LinePool& operator=(const LinePool&) = delete;

    // A zero-filled buffer of `size` bytes (size > 0), or nullptr when the pool is exhausted.
    uint8_t* allocate(size_t size);
    // Returns a buffer of `size` bytes taken from allocate().
    void release(uint8_t* buffer, size_t size);
    // Returns every buffer at once; the first chunk is kept for reuse.
    void releaseAll();

    size_t bytesReserved() const { return reserved_; }
    size_t limit() const { return limit_; }

private:
    struct Chunk {
        uint8_t* base;
        size_t size;
    };
    bool addChunk(size_t atLeast);
    uint8_t* allocateLarge(size_t size);
    void releaseLarge();

    std::vector<Chunk> chunks_;
    std::vector<uint8_t*> freeLists_;  // index: physical size of the buffers
    uint8_t* bump_ = nullptr;          // next free byte of the newest chunk
    uint8_t* bumpEnd_ = nullptr;
    size_t firstChunkSize_;
    size_t reserved_ = 0;  // chunks and large buffers
    size_t limit_;
};

}  // namespace qv
