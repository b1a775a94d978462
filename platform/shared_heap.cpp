// The shared heap file, its robust mutex and the first-fit sub-allocator over its area.
#include "shared_heap.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "runtime_paths.h"
#include "shared/byte_order.h"

namespace qv {

// The session counters are updated with native atomics on a u16 that other processes
// read as little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// Control area.
constexpr size_t MAGIC_AT = 0;
// The control area holds the magic word at 0, the area size at 4 and the mutex from 8. attach()
// checks the first two words before it lets this process allocate.
constexpr size_t AREA_SIZE_AT = 4;
constexpr size_t MUTEX_AT = 8;
constexpr uint32_t HEAP_MAGIC = 0x50485651;  // "QVHP"
// These assertions keep the mutex inside the 64 bytes before the area start (16384 - 16320) and
// aligned for the pthread type, so the mutex and the blocks never overlap.
static_assert(MUTEX_AT + sizeof(pthread_mutex_t) <= SHARED_HEAP_AREA_START);
static_assert(MUTEX_AT % alignof(pthread_mutex_t) == 0);

// Block headers.
constexpr uint32_t BLOCK_HEADER = 8;
// Block sizes are multiples of 8 and the area starts at 64, so every header, and every offset
// handed out, stays 8-aligned. That also satisfies the 4-alignment the atomic header words need.
constexpr uint32_t GRAIN = 8;
constexpr uint32_t TAG_FREE = 0x45455246;  // "FREE"
constexpr uint32_t TAG_USED = 0x44455355;  // "USED"

// Rounds up to the grain: 13 gives (13 + 7) / 8 * 8 = 16. allocate() caps n at the area size
// first, so the uint32_t cast cannot truncate.
uint32_t roundUp(size_t n) { return uint32_t((n + GRAIN - 1) / GRAIN * GRAIN); }

// Block header words are read and written whole (a process killed mid-write must not
// leave half a word) and in order (a later write never lands before an earlier one).
// They are 4-aligned, and native order is little-endian (asserted above).
uint32_t loadWord(const uint8_t* base, uint32_t at) {
    // atomic_ref needs a non-const object, hence the const_cast. The acquire load pairs with the
    // release store in storeWord.
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(base) + at)).load(std::memory_order_acquire);
}

void storeWord(uint8_t* base, uint32_t at, uint32_t value) {
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base + at)).store(value, std::memory_order_release);
}

pthread_mutex_t* heapMutex(uint8_t* base) { return reinterpret_cast<pthread_mutex_t*>(base + MUTEX_AT); }

// Holds the heap's mutex; takes over (and keeps using) a mutex whose holder died,
// since the tiling is consistent after every single write.
class HeapLock {
public:
    // held_ is true only when the lock succeeded outright, or when a dead holder's mutex was made
    // consistent again. Every caller gives up, doing nothing, when held() is false.
    explicit HeapLock(uint8_t* base) : mutex_(heapMutex(base)) {
        int rc = pthread_mutex_lock(mutex_);
        if (rc == EOWNERDEAD) rc = pthread_mutex_consistent(mutex_);
        held_ = rc == 0;
    }
    ~HeapLock() {
        if (held_) pthread_mutex_unlock(mutex_);
    }
    HeapLock(const HeapLock&) = delete;
    HeapLock& operator=(const HeapLock&) = delete;
    bool held() const { return held_; }

private:
    pthread_mutex_t* mutex_;
    bool held_ = false;
};

// size counts the 8-byte header; tag is TAG_FREE or TAG_USED once BlockWalk has accepted it.
struct Block {
    uint32_t at = 0;  // offset of the header
    uint32_t size = 0;
    uint32_t tag = 0;
};

// Walks the blocks of the area in order. A header that breaks the tiling stops the
// walk, so a damaged heap is never written through.
class BlockWalk {
public:
    explicit BlockWalk(uint8_t* base) : base_(base) {}
    // A header is accepted only if its size is a grain multiple of at least 8 that does not run
    // past the end and its tag is known. For example, the fresh free block at 64 of size 16320
    // ends exactly at 16384, after which next() returns false.
    bool next(Block& block) {
        if (next_ >= SHARED_HEAP_SIZE) return false;
        block.at = next_;
        block.size = loadWord(base_, next_);
        block.tag = loadWord(base_, next_ + 4);
        if (block.size < BLOCK_HEADER || block.size % GRAIN != 0 || block.size > SHARED_HEAP_SIZE - next_ ||
            (block.tag != TAG_FREE && block.tag != TAG_USED))
            return false;
        next_ += block.size;
        return true;
    }

private:
    uint8_t* base_;
    // Walks start at the first header, offset 64.
    uint32_t next_ = SHARED_HEAP_AREA_START;
};

// With the heap locked: the sizes of the blocks tagged `tag`, each less `less` bytes
// (0 when the heap cannot be locked).
size_t sumOfBlocks(uint8_t* base, uint32_t tag, uint32_t less) {
    HeapLock lock(base);
    if (!lock.held()) return 0;
    size_t sum = 0;
    BlockWalk walk(base);
    Block block;
    while (walk.next(block)) {
        if (block.tag == tag) sum += block.size - less;
    }
    return sum;
}

// The size is stored before the tag. Callers make the header reachable only afterwards, by a later
// size store in the block before it.
void writeHeader(uint8_t* base, uint32_t at, uint32_t size, uint32_t tag) {
    storeWord(base, at, size);
    storeWord(base, at + 4, tag);
}

// Maps all 16384 bytes. create() sizes the file with ftruncate and open() checks the size first,
// so the whole mapping is backed by the file.
Status mapHeapFile(int fd, uint8_t*& base) {
    void* mapped = mmap(nullptr, SHARED_HEAP_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return Status::fromErrno("cannot map the shared heap");
    base = static_cast<uint8_t*>(mapped);
    return Status::success();
}

// The mutex is made process-shared and robust so that other processes mapping the file can use it.
// The single free block covering the area is written first and the area size and magic last, so
// attach() only accepts a heap whose tiling is already in place.
Status initialiseHeap(uint8_t* base) {
    std::memset(base, 0, SHARED_HEAP_SIZE);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int rc = pthread_mutex_init(heapMutex(base), &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (rc != 0) return Status::failure(rc, "cannot set up the shared heap's mutex");
    writeHeader(base, SHARED_HEAP_AREA_START, SHARED_HEAP_AREA, TAG_FREE);
    storeWord(base, AREA_SIZE_AT, SHARED_HEAP_AREA);
    storeWord(base, MAGIC_AT, HEAP_MAGIC);
    return Status::success();
}

// The inode and device comparison tells whether `path` still names the opened file, rather than a
// file another agent has since linked there.
bool sameFile(int fd, const std::string& path) {
    struct stat opened {}, named {};
    return fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
           opened.st_dev == named.st_dev;
}

// Removes the heap file at `path` when nobody holds it (its agent died). Fails with
// EEXIST when a live agent holds it.
Status removeStaleHeap(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link at the name. A missing file means there is nothing to
    // remove.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return errno == ENOENT ? Status::success() : Status::fromErrno("cannot open " + path);
    // A living creator keeps LOCK_EX on its heap through lock_, so EWOULDBLOCK means the heap is
    // live. A lock taken here is dropped when fd closes on return.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Status::failure(EEXIST, "another agent is running (it holds " + path + ")");
        return Status::fromErrno("cannot lock " + path);
    }
    // The name is unlinked only if it still refers to the file just locked, so a heap another
    // agent published meanwhile is not removed.
    if (sameFile(fd.get(), path) && unlink(path.c_str()) != 0 && errno != ENOENT)
        return Status::fromErrno("cannot remove the stale heap " + path);
    return Status::success();
}

}  // namespace

// The source is left empty, so its destructor neither unmaps nor unlinks what this object now
// owns.
SharedHeap::SharedHeap(SharedHeap&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      creator_(std::exchange(other.creator_, false)),
      attached_(std::exchange(other.attached_, false)),
      lock_(std::move(other.lock_)),
      path_(std::exchange(other.path_, {})) {}

SharedHeap& SharedHeap::operator=(SharedHeap&& other) noexcept {
    if (this != &other) {
        // This object's own heap is unmapped (and unlinked, if it created it) before it takes over
        // the other's.
        release();
        base_ = std::exchange(other.base_, nullptr);
        creator_ = std::exchange(other.creator_, false);
        attached_ = std::exchange(other.attached_, false);
        lock_ = std::move(other.lock_);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

SharedHeap::~SharedHeap() { release(); }

void SharedHeap::release() {
    // Only the creator unlinks, and only while the name still refers to its own locked file. The
    // unlink happens before lock_ is reset, so the lock is still held when the name disappears.
    if (creator_ && lock_ && sameFile(lock_.get(), path_)) unlink(path_.c_str());
    if (base_ != nullptr) munmap(base_, SHARED_HEAP_SIZE);
    base_ = nullptr;
    creator_ = false;
    attached_ = false;
    lock_.reset();
    path_.clear();
}

Status SharedHeap::create() {
    release();
    PathResult mapped = mapObjectName(SHARED_HEAP_NAME, true);
    if (!mapped.status.ok()) return mapped.status;
    const std::string& path = mapped.path;
    // The directory part of the mapped path. mapObjectName with createParents has already created
    // it, and the private file is built there so that link() stays within one filesystem.
    const std::string folder = path.substr(0, path.rfind('/'));

    // The heap is built complete under a private name and only then linked to its
    // public name, so nobody ever sees a half-made heap, and of two agents starting at
    // once exactly one wins the name.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Status stale = removeStaleHeap(path); !stale.ok()) return stale;

        // mkostemp replaces the Xs in place, which is why building.data() is passed.
        std::string building = folder + "/.building-XXXXXX";
        UniqueFd fd(mkostemp(building.data(), O_CLOEXEC));
        if (!fd) return Status::fromErrno("cannot create a file in " + folder);
        uint8_t* base = nullptr;
        // The private file is locked before it gets its public name. From the moment the name
        // appears, another agent's removeStaleHeap sees it held rather than stale.
        Status made = flock(fd.get(), LOCK_EX | LOCK_NB) == 0 ? Status::success() : Status::fromErrno("cannot lock " + building);
        if (made.ok() && ftruncate(fd.get(), SHARED_HEAP_SIZE) != 0) made = Status::fromErrno("cannot size " + building);
        if (made.ok()) made = mapHeapFile(fd.get(), base);
        if (made.ok()) made = initialiseHeap(base);
        // link() fails with EEXIST if the name already exists, so of two racing agents only one
        // publishes.
        if (made.ok() && link(building.c_str(), path.c_str()) != 0) {
            made = Status::fromErrno("cannot publish the shared heap as " + path);
        }
        // Only EEXIST leads to another round. Any other failure code is returned below.
        const int linkError = made.ok() ? 0 : made.code;
        // The private name goes in every case. After a successful link the public name keeps the
        // file, and fd keeps the lock.
        unlink(building.c_str());
        if (made.ok()) {
            base_ = base;
            creator_ = true;
            attached_ = true;
            // Keeping fd keeps the flock for as long as this object lives.
            lock_ = std::move(fd);
            path_ = path;
            return made;
        }
        if (base != nullptr) munmap(base, SHARED_HEAP_SIZE);
        if (linkError != EEXIST) return made;
        // Another agent published its heap first; the next round finds it held.
    }
    // After three rounds in which another agent published first, the loop gives up.
    return Status::failure(EEXIST, "another agent keeps replacing " + path);
}

// open() maps the file but sets neither creator_ nor attached_. attach() must succeed before
// allocate, free or the byte counts do anything.
Status SharedHeap::open() {
    release();
    PathResult mapped = mapObjectName(SHARED_HEAP_NAME, false);
    if (!mapped.status.ok()) return mapped.status;
    UniqueFd fd(::open(mapped.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        if (errno == ENOENT) return Status::failure(ENOENT, "there is no shared heap " + mapped.path + " (is the agent running?)");
        return Status::fromErrno("cannot open the shared heap " + mapped.path);
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return Status::fromErrno("cannot examine " + mapped.path);
    // The checks require a regular file, owned by this user, whose size matches the mapping
    // exactly.
    if (!S_ISREG(info.st_mode) || info.st_uid != getuid() || size_t(info.st_size) != SHARED_HEAP_SIZE)
        return Status::failure(EINVAL, mapped.path + " is not a shared heap of this user");
    uint8_t* base = nullptr;
    if (Status made = mapHeapFile(fd.get(), base); !made.ok()) return made;
    base_ = base;
    path_ = mapped.path;
    return Status::success();
}

Status SharedHeap::attach() {
    if (base_ == nullptr) return Status::failure(EBADF, "the shared heap is not open");
    // The magic and the area size are the last words initialiseHeap writes.
    if (loadWord(base_, MAGIC_AT) != HEAP_MAGIC || loadWord(base_, AREA_SIZE_AT) != SHARED_HEAP_AREA)
        return Status::failure(EINVAL, "the shared heap " + path_ + " holds no sub-allocation area");
    attached_ = true;
    return Status::success();
}

std::optional<uint32_t> SharedHeap::allocate(size_t size) {
    // With size 13, needed is 16 + 8 = 24. Cutting a fresh free block at 64 leaves a free header
    // at 88 of size 16296, and the call returns 72.
    if (!attached_ || size == 0 || size > SHARED_HEAP_AREA) return std::nullopt;
    const uint32_t needed = roundUp(size) + BLOCK_HEADER;
    HeapLock lock(base_);
    if (!lock.held()) return std::nullopt;
    BlockWalk walk(base_);
    Block block;
    while (walk.next(block)) {
        if (block.tag != TAG_FREE) continue;
        // Free neighbours left apart (by a holder that died between two writes) are
        // joined as they are met.
        Block after;
        // The join loop looks ahead on a copy. The outer walk is moved past a block only once that
        // block has been absorbed, so it never revisits absorbed headers.
        BlockWalk rest = walk;
        while (block.size < needed && rest.next(after) && after.tag == TAG_FREE) {
            block.size += after.size;
            // One size store both grows the block and makes the absorbed header unreachable.
            storeWord(base_, block.at, block.size);
            walk = rest;
        }
        if (block.size < needed) continue;
        // The block is split only when the rest can hold a header plus one grain (16 bytes).
        // Otherwise the whole block is used, and visitAllocation reports a size up to 8 bytes
        // larger than rounded.
        if (block.size - needed >= BLOCK_HEADER + GRAIN) {
            // The new free header is written while it still lies inside this block, so the shrink
            // at the next store is what makes it appear.
            writeHeader(base_, block.at + needed, block.size - needed, TAG_FREE);
            storeWord(base_, block.at, needed);
            block.size = needed;
        }
        // The tag is written last. If the process dies earlier, the block is merely a free block,
        // smaller or larger.
        storeWord(base_, block.at + 4, TAG_USED);
        const uint32_t offset = block.at + BLOCK_HEADER;
        // All payload bytes are zeroed, slack included.
        std::memset(base_ + offset, 0, block.size - BLOCK_HEADER);
        return offset;
    }
    return std::nullopt;
}

void SharedHeap::free(uint32_t offset) {
    // A visitor that always returns true makes free() the plain freeing case of visitAllocation.
    visitAllocation(offset, [](uint8_t*, size_t) { return true; });
}

bool SharedHeap::visitAllocation(uint32_t offset, const std::function<bool(uint8_t* bytes, size_t size)>& visit) {
    // A live offset is a multiple of 8 and at least 72, the first payload after the header at 64.
    if (!attached_ || offset % GRAIN != 0 || offset < SHARED_HEAP_AREA_START + BLOCK_HEADER || offset >= SHARED_HEAP_SIZE)
        return false;
    const uint32_t header = offset - BLOCK_HEADER;
    HeapLock lock(base_);
    if (!lock.held()) return false;
    BlockWalk walk(base_);
    Block previous, block;
    bool havePrevious = false;
    bool found = false;
    // The walk ends early once a header lies beyond the wanted one, meaning the offset points
    // inside a block rather than at its start.
    while (!found && walk.next(block)) {
        if (block.at > header) return false;
        found = block.at == header;
        if (!found) {
            previous = block;
            havePrevious = true;
        }
    }
    if (!found || block.tag != TAG_USED) return false;
    // If visit declines, the allocation stays live and the result is still true, because an
    // allocation was found.
    if (!visit(base_ + offset, block.size - BLOCK_HEADER)) return true;
    // Freeing takes single word writes: the tag first, then this block absorbs a free successor,
    // then a free predecessor absorbs this block. A free block of 24 at 64, this one of 24 at 88
    // and a free block of 16272 at 112 end as one block of 16320 at 64.
    storeWord(base_, block.at + 4, TAG_FREE);
    Block after;
    if (walk.next(after) && after.tag == TAG_FREE) {
        block.size += after.size;
        storeWord(base_, block.at, block.size);
    }
    if (havePrevious && previous.tag == TAG_FREE) storeWord(base_, previous.at, previous.size + block.size);
    return true;
}

uint8_t* SharedHeap::at(uint32_t offset, size_t size) const { return contains(offset, size) ? base_ + offset : nullptr; }

bool SharedHeap::contains(uint32_t offset, size_t size) const {
    // The offset is compared before it is subtracted, so the subtraction cannot wrap.
    return base_ != nullptr && offset >= SHARED_HEAP_AREA_START && offset <= SHARED_HEAP_SIZE && size <= SHARED_HEAP_SIZE - offset;
}

// Free blocks are counted without their headers, used blocks with them. That is why usedBytes
// depends only on the allocations.
size_t SharedHeap::freeBytes() const { return attached_ ? sumOfBlocks(base_, TAG_FREE, BLOCK_HEADER) : 0; }

size_t SharedHeap::usedBytes() const { return attached_ ? sumOfBlocks(base_, TAG_USED, 0) : 0; }

namespace {

// atomic_ref<uint16_t> needs 2-alignment.
bool isAligned(const uint8_t* word) { return reinterpret_cast<uintptr_t>(word) % alignof(uint16_t) == 0; }

}  // namespace

// On failure, compare_exchange_weak reloads `seen`. The loop ends at UINT16_MAX without writing.
void incrementSessionCount(uint8_t* counterWord) {
    if (counterWord == nullptr || !isAligned(counterWord)) return;
    std::atomic_ref<uint16_t> count(*reinterpret_cast<uint16_t*>(counterWord));
    uint16_t seen = count.load();
    while (seen != UINT16_MAX && !count.compare_exchange_weak(seen, uint16_t(seen + 1))) {
    }
}

// Symmetric to the increment: once the count reads 0, nothing is written.
void decrementSessionCount(uint8_t* counterWord) {
    if (counterWord == nullptr || !isAligned(counterWord)) return;
    std::atomic_ref<uint16_t> count(*reinterpret_cast<uint16_t*>(counterWord));
    uint16_t seen = count.load();
    while (seen != 0 && !count.compare_exchange_weak(seen, uint16_t(seen - 1))) {
    }
}

uint16_t readSessionCount(const uint8_t* counterWord) {
    if (counterWord == nullptr) return 0;
    // A misaligned word is read byte-wise as little-endian instead of atomically.
    if (!isAligned(counterWord)) return getU16Le(counterWord);
    return std::atomic_ref<uint16_t>(*const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(counterWord))).load();
}

namespace {

std::atomic_ref<uint32_t> markOf(uint8_t* sessionMark) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(sessionMark));
}

// The mark is a 4-aligned uint32_t; a null or misaligned mark is skipped.
bool isMarkUsable(const uint8_t* sessionMark) {
    return sessionMark != nullptr && reinterpret_cast<uintptr_t>(sessionMark) % alignof(uint32_t) == 0;
}

}  // namespace

void countBlockSession(uint8_t* counterWord, uint8_t* sessionMark) {
    incrementSessionCount(counterWord);
    if (isMarkUsable(sessionMark)) markOf(sessionMark).store(1);
}

void uncountBlockSession(uint8_t* counterWord, uint8_t* sessionMark) {
    if (isMarkUsable(sessionMark)) markOf(sessionMark).store(0);
    decrementSessionCount(counterWord);
}

bool blockSessionCounted(const uint8_t* sessionMark) {
    // Only a mark of exactly 1, the value countBlockSession stores, counts as set.
    return isMarkUsable(sessionMark) && markOf(const_cast<uint8_t*>(sessionMark)).load() == 1;
}

}  // namespace qv
