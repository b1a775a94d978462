// The shared heap: creation and opening, one agent at a time, sub-allocation, and
// surviving a process that dies while it holds the heap.
#include "platform/shared_heap.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/runtime_paths.h"

namespace qv {
namespace {

// Path of the heap's backing file; true makes its parent directories exist so the test can also
// create the file on its own.
std::string heapPath() { return mapObjectName(SHARED_HEAP_NAME, true).path; }

bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Returns the child's exit code, or -1 when waitpid fails or the child ended some other way, such
// as by a signal.
int waitForExit(pid_t child) {
    int waitStatus = 0;
    if (waitpid(child, &waitStatus, 0) != child || !WIFEXITED(waitStatus)) return -1;
    return WEXITSTATUS(waitStatus);
}

// The agent creates the heap and a second object opens and attaches to its own mapping; blocks are
// exchanged as offsets, since the two mappings can lie at different addresses.
TEST(SharedHeap, ASecondMappingSeesTheAgentsAllocations) {
    SharedHeap agent;
    ASSERT_TRUE(agent.create().ok());
    const std::optional<uint32_t> block = agent.allocate(130);
    ASSERT_TRUE(block);
    // at(offset, size) gives null when the range is outside the area; here the first 8 of 130
    // bytes are written.
    std::memcpy(agent.at(*block, 8), "$CONNBLK", 8);

    SharedHeap conn;
    ASSERT_TRUE(conn.open().ok());
    ASSERT_TRUE(conn.attach().ok());
    ASSERT_NE(nullptr, conn.at(*block, 130));
    EXPECT_EQ(0, std::memcmp(conn.at(*block), "$CONNBLK", 8));
    conn.free(*block);
    // With its only block freed, the area is one free block again and only that block's 8-byte
    // header is not free.
    EXPECT_EQ(SHARED_HEAP_AREA - 8, agent.freeBytes()) << "a block freed by qvconn returns to the agent's heap";
}

TEST(SharedHeap, OpeningNeedsAnInitialisedHeap) {
    SharedHeap conn;
    // No agent has created the heap, so its file is missing: ENOENT. After a failed open, attach
    // and allocate fail too.
    Status status = conn.open();
    EXPECT_EQ(ENOENT, status.code) << status.message;
    EXPECT_FALSE(conn.attach().ok());
    EXPECT_FALSE(conn.allocate(8));

    // A file of the right size that no agent initialised opens but does not attach.
    const int fd = ::open(heapPath().c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // A file of exactly SHARED_HEAP_SIZE zero bytes has the right size but was never set up by
    // create, so open succeeds and attach gives EINVAL.
    ASSERT_EQ(0, ftruncate(fd, SHARED_HEAP_SIZE));
    close(fd);
    ASSERT_TRUE(conn.open().ok());
    EXPECT_EQ(EINVAL, conn.attach().code);
    EXPECT_FALSE(conn.allocate(8));
}

TEST(SharedHeap, OnlyOneLiveAgentOwnsTheHeap) {
    const std::string path = heapPath();
    {
        SharedHeap first;
        ASSERT_TRUE(first.create().ok());
        const std::optional<uint32_t> kept = first.allocate(16);
        ASSERT_TRUE(kept);
        SharedHeap second;
        EXPECT_EQ(EEXIST, second.create().code);
        // Worked: the 16-byte block and its 8-byte header, plus the 8-byte header of the free
        // block after it, leave SHARED_HEAP_AREA - 32 free.
        EXPECT_EQ(SHARED_HEAP_AREA - 8 - 16 - 8, first.freeBytes()) << "the refused agent left the heap alone";
    }
    // Destroying the heap that created the file removes the file.
    EXPECT_FALSE(exists(path)) << "the agent removes its heap when it ends";

    // The child creates the heap and leaves through _exit, which runs no destructors, so the file
    // stays; the next create must see its owner dead and replace the heap instead of giving
    // EEXIST.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SharedHeap dying;
        _exit(dying.create().ok() ? 0 : 1);  // ends without removing the heap
    }
    ASSERT_EQ(0, waitForExit(child));
    ASSERT_TRUE(exists(path));
    SharedHeap next;
    EXPECT_TRUE(next.create().ok()) << "the heap of a dead agent is replaced";
}

TEST(SharedHeap, AllocationsAreAlignedZeroFilledAndFirstFit) {
    SharedHeap heap;
    ASSERT_TRUE(heap.create().ok());
    std::vector<uint32_t> blocks;
    // Each size, even 1 or 36, must come back at an offset that is a multiple of 8.
    for (size_t size : {1, 8, 130, 36}) {
        const std::optional<uint32_t> block = heap.allocate(size);
        ASSERT_TRUE(block) << size;
        EXPECT_EQ(0u, *block % 8);
        EXPECT_TRUE(heap.contains(*block, size));
        blocks.push_back(*block);
    }
    // Filling the block with 0xAB before freeing it shows that the zeros seen after reuse are
    // written by allocate, not left over.
    std::memset(heap.at(blocks[2], 130), 0xAB, 130);
    heap.free(blocks[2]);
    // 100 rounds up to 104 and fits the 136-byte hole left by the 130-byte block, which lies
    // before the free space at the end, so first fit returns the same offset.
    const std::optional<uint32_t> reused = heap.allocate(100);
    ASSERT_TRUE(reused);
    EXPECT_EQ(blocks[2], *reused) << "the first hole that fits is taken";
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(0, heap.at(*reused)[i]) << i;
    // A size of zero and a size larger than the whole area are both refused.
    EXPECT_FALSE(heap.allocate(0));
    EXPECT_FALSE(heap.allocate(SHARED_HEAP_AREA + 1));
}

TEST(SharedHeap, FillsUpAndCoalescesWhenEmptiedAgain) {
    SharedHeap heap;
    ASSERT_TRUE(heap.create().ok());
    std::vector<uint32_t> blocks;
    while (std::optional<uint32_t> block = heap.allocate(130)) blocks.push_back(*block);
    // Worked: 130 rounds up to 136, plus an 8-byte header, so each block costs 144 bytes and the
    // count is SHARED_HEAP_AREA / 144.
    EXPECT_EQ(SHARED_HEAP_AREA / (136 + 8), blocks.size()) << "each block costs its rounded size and an 8-byte header";
    // Free in an order that needs joining with both neighbours.
    for (size_t i = 0; i < blocks.size(); i += 2) heap.free(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2) heap.free(blocks[i]);
    EXPECT_EQ(SHARED_HEAP_AREA - 8, heap.freeBytes());
    // Only one free block spanning the whole area can hold this, and its data starts right after
    // the 8-byte header at the area's start; after it nothing is free.
    const std::optional<uint32_t> whole = heap.allocate(SHARED_HEAP_AREA - 8);
    ASSERT_TRUE(whole) << "the freed blocks joined into one";
    EXPECT_EQ(SHARED_HEAP_AREA_START + 8, *whole);
    EXPECT_EQ(0u, heap.freeBytes());
}

TEST(SharedHeap, UsedBytesCountTheLiveAllocationsWhereverTheyLie) {
    SharedHeap heap;
    ASSERT_TRUE(heap.create().ok());
    // usedBytes counts each live allocation as its rounded size plus its header, so an empty heap
    // reports zero.
    EXPECT_EQ(0u, heap.usedBytes());
    const std::optional<uint32_t> first = heap.allocate(130);
    ASSERT_TRUE(first);
    const size_t usedByOne = heap.usedBytes();
    const size_t freeBesideOne = heap.freeBytes();
    EXPECT_EQ(136u + 8, usedByOne) << "the rounded size and the header";

    // The same allocation further on: the space before it is a second free stretch with
    // a header of its own, so less is free, but as much is used.
    const std::optional<uint32_t> second = heap.allocate(130);
    ASSERT_TRUE(second);
    // Freeing the first block leaves a hole before the second with its own header, so 8 bytes
    // fewer are free than with one free block, while the used count is unchanged.
    heap.free(*first);
    EXPECT_EQ(usedByOne, heap.usedBytes());
    EXPECT_EQ(freeBesideOne - 8, heap.freeBytes());
    heap.free(*second);
    EXPECT_EQ(0u, heap.usedBytes());
}

TEST(SharedHeap, FreeIgnoresOffsetsThatAreNoLiveAllocation) {
    SharedHeap heap;
    ASSERT_TRUE(heap.create().ok());
    const uint32_t live = *heap.allocate(64);
    const uint32_t freed = *heap.allocate(64);
    heap.free(freed);
    std::memset(heap.at(live, 64), 0x5A, 64);
    const size_t before = heap.freeBytes();
    // Offsets before the area, unaligned offsets (63, live + 1), a header address (live - 8), a
    // point inside a live block (live + 8), an already freed block, the end of the heap and a
    // value near the 32-bit limit; none may change the heap.
    const uint32_t bogus[] = {0, 8, 63, uint32_t(SHARED_HEAP_AREA_START), live - 8, live + 8, live + 1, freed,
                              uint32_t(SHARED_HEAP_SIZE), 0xFFFFFFF8u};
    for (uint32_t offset : bogus) {
        heap.free(offset);
        EXPECT_EQ(before, heap.freeBytes()) << offset;
    }
    // The live block's contents must also be untouched by those frees.
    for (size_t i = 0; i < 64; ++i) ASSERT_EQ(0x5A, heap.at(live)[i]);
}

TEST(SharedHeap, AddressesOutsideTheAreaAreRefused) {
    SharedHeap heap;
    ASSERT_TRUE(heap.create().ok());
    const struct {
        uint32_t offset;
        size_t size;
        bool inside;
    } cases[] = {
        {0, 1, false},
        {uint32_t(SHARED_HEAP_AREA_START - 1), 1, false},
        {uint32_t(SHARED_HEAP_AREA_START), 130, true},
        {uint32_t(SHARED_HEAP_SIZE - 1), 1, true},
        {uint32_t(SHARED_HEAP_SIZE - 1), 2, false},
        {uint32_t(SHARED_HEAP_SIZE), 1, false},
        {0xFFFFFFFFu, 2, false},
    };
    for (const auto& c : cases) {
        // contains and at must agree: the whole range must lie from SHARED_HEAP_AREA_START up to
        // SHARED_HEAP_SIZE. The last case would wrap a 32-bit sum and must still be refused.
        EXPECT_EQ(c.inside, heap.contains(c.offset, c.size)) << c.offset << "+" << c.size;
        EXPECT_EQ(c.inside, heap.at(c.offset, c.size) != nullptr) << c.offset << "+" << c.size;
    }
}

TEST(SharedHeap, SessionCountsAreAtomicAndNeverNegative) {
    SharedHeap heap;
    ASSERT_TRUE(heap.create().ok());
    // One block holds the counts of all services; each service's 2-byte count lies at
    // sessionCounterOffset within it.
    const uint32_t counters = *heap.allocate(SESSION_COUNTERS_SIZE);
    uint8_t* pipeCount = heap.at(counters + uint32_t(sessionCounterOffset(Service::NamedPipe)), 2);
    uint8_t* tcpCount = heap.at(counters + uint32_t(sessionCounterOffset(Service::TcpIp)), 2);

    // Decrementing a count of zero leaves it at zero.
    decrementSessionCount(pipeCount);
    EXPECT_EQ(0, readSessionCount(pipeCount));

    std::vector<std::thread> threads;
    // Four threads of 1000 increments each must give 4000; a lost update would show as less.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([pipeCount] {
            for (int i = 0; i < 1000; ++i) incrementSessionCount(pipeCount);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(4000, readSessionCount(pipeCount));
    EXPECT_EQ(0, readSessionCount(tcpCount)) << "the neighbouring count is untouched";
    // Worked: 4000 = 15 * 256 + 160, so byte 0 holds 160 and byte 1 holds 15.
    EXPECT_EQ(4000 % 256, pipeCount[0]) << "kept least significant byte first";
    EXPECT_EQ(4000 / 256, pipeCount[1]);
    // 4001 decrements, one more than the count, end at zero without wrapping.
    for (int i = 0; i < 4001; ++i) decrementSessionCount(pipeCount);
    EXPECT_EQ(0, readSessionCount(pipeCount));
}

// Processes killed at random moments while they allocate and free must not leave the
// heap's mutex held or its blocks broken for the next user.
TEST(SharedHeap, SurvivesProcessesKilledWhileTheyUseIt) {
    SharedHeap agent;
    ASSERT_TRUE(agent.create().ok());
    // A fixed seed makes the sleep times, and so the moments of the kills, repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SharedHeap conn;
            if (!conn.open().ok() || !conn.attach().ok()) _exit(1);
            // The child loops until it is killed, so the SIGKILL lands at some point inside
            // allocate or free.
            for (uint32_t i = 0;; ++i) {
                const std::optional<uint32_t> a = conn.allocate(8 + i % 200);
                const std::optional<uint32_t> b = conn.allocate(130);
                if (a) conn.free(*a);
                if (b) conn.free(*b);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
        kill(child, SIGKILL);
        int waitStatus = 0;
        ASSERT_EQ(child, waitpid(child, &waitStatus, 0));
        // A child that could not open or attach exits with 1 instead of being killed, which this
        // check catches.
        ASSERT_TRUE(WIFSIGNALED(waitStatus)) << "the child could not use the heap";
    }
    // At most the two blocks of each killed child stay taken; everything else is usable.
    std::vector<uint32_t> taken;
    while (std::optional<uint32_t> block = agent.allocate(8)) taken.push_back(*block);
    // Worked bound: a is at most 207 bytes, rounded to 208, and b's 136 is smaller, so each of the
    // 8 children can leave at most 2 blocks of 208 + 8 bytes; every 8-byte allocation costs 16.
    EXPECT_GE(taken.size(), (SHARED_HEAP_AREA - 8 * 2 * (208 + 8)) / 16);
    for (uint32_t block : taken) agent.free(block);
    // After all frees, a 130-byte block fits again, so the freed blocks joined once more.
    EXPECT_TRUE(agent.allocate(130));
}

}  // namespace
}  // namespace qv
