// The editor's line store: a Document holds one file's records as numbered lines, with
// their texts in the document's LinePool; ViewState and Selection hold the cursor and the
// selected range. Every other editor module (formats, display, line commands, clipboard,
// find) reads and changes these records through the primitives declared here.
//
// Lines are kept in blocks of at most LINE_BLOCK_SIZE line records, each block knowing
// the number of its first line (as in KTextEditor), so finding line N is a binary search
// over the blocks, never a walk over lines. Lines are named by their 1-based number.
// A loaded line keeps its bytes in the block of text they were read into (TextBlocks)
// until it is changed; only then does it get a buffer of its own from the pool.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/edit_history.h"
#include "editor/line_pool.h"
#include "editor/record_format.h"
#include "editor/text_blocks.h"
#include "editor/view_state.h"
#include "platform/unique_fd.h"

namespace qv {

// One record of the file as the store shows it: its text, the capacity of its buffer and
// the bytes in use. A loaded line never changed has no buffer of its own yet; its text is
// where it was read, and its capacity the one its load gave it. Bytes beyond `length`
// carry no meaning (in a new buffer of its own they are zero). A Line is a view, valid
// until that line or the chain changes.
struct Line {
    const uint8_t* text = nullptr;  // absent when capacity is 0
    uint32_t capacity = 0;
    uint32_t length = 0;                // never above capacity
    const TextBlock* keptIn = nullptr;  // the text block holding the text, for a line never changed
};

// The smallest buffer a non-empty loaded line receives.
inline constexpr uint32_t MIN_CAPACITY = 80;
inline constexpr uint32_t LINE_BLOCK_SIZE = 256;

// Room added beyond the needed length when an edit grows a line's buffer.
enum class GrowMargin : uint32_t { Typing = 36, Split = 24, Join = 16, Paste = 4 };

// A line's buffer size: `wanted` (a length with its spare room, summed in 64 bits) raised
// to `least`, the spare room cut where it would pass the 32-bit capacity. A record length
// near 2^32 must never wrap to a small buffer that its bytes are then copied into.
inline uint32_t capacityFor(uint64_t wanted, uint32_t least) {
    return uint32_t(std::clamp<uint64_t>(wanted, least, UINT32_MAX));
}

// The lines of a document: numbered from 1, in blocks that know their first number.
class LineStore {
public:
    LineStore(size_t poolReservation, size_t poolLimit);
    ~LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    uint32_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Line n; numbers below 1 give the first line, above the count the last. An empty
    // store gives an empty line.
    Line line(long long n) const;

    // Inserts `howMany` zeroed lines after line `after` (0: before the first).
    // False (and nothing changed) when the pool is exhausted.
    bool insertEmpty(uint32_t after, uint32_t howMany = 1);
    // Removes lines first .. first + howMany - 1 (clamped) and returns their texts.
    void erase(uint32_t first, uint32_t howMany);
    // Adds a line after the last holding `count` bytes with a capacity of count + 1
    // raised to `minCapacity` (0 for an empty record; never more than UINT32_MAX). When
    // the bytes lie in `keptIn` (the block a source read them into) the line keeps them
    // there; otherwise it gets a buffer of that capacity holding a copy. False (and
    // nothing added) when the pool is exhausted.
    bool appendRecord(const uint8_t* bytes, uint32_t count, uint32_t minCapacity, TextBlock* keptIn = nullptr) {
        // The common case of a load, kept short: the record lies where the one before it
        // lay, and the last block has room.
        Block* last = blocks_.empty() ? nullptr : blocks_.back();
        if (count == 0 || keptIn == nullptr || last == nullptr || last->count == LINE_BLOCK_SIZE ||
            last->shared != keptIn || last->sharedMinCapacity != minCapacity || !keptIn->holds(bytes, count))
            return appendInNewPlace(bytes, count, minCapacity, keptIn);
        addKept(*last, keptIn, bytes, count);
        return true;
    }
    // Gives line n a new zero-filled buffer of `capacity` bytes holding its text (cut
    // to the new capacity); 0 returns the buffer. False when the pool is exhausted.
    bool setCapacity(uint32_t n, uint32_t capacity);
    // Puts `count` bytes (at most the capacity) in line n's buffer, zeroing the old bytes
    // beyond them; a loaded line first gets a buffer of its own of the same capacity.
    // False when the pool is exhausted (nothing changed).
    bool setText(uint32_t n, const uint8_t* bytes, uint32_t count);
    // Removes every line and returns all memory to the pool; no source may be reading
    // into the text blocks.
    void clear();

    // Calls visit(const Line&) for every line from line `first` (at least 1) to the last;
    // stops early when visit returns false. Returns false when it stopped early.
    template <class Visit>
    bool forEachFrom(uint32_t first, Visit&& visit) const {
        if (first > count_) return true;
        size_t index = blockIndexOf(std::max(first, 1u));
        for (uint32_t i = std::max(first, 1u) - firstLine_[index]; index < blocks_.size(); ++index, i = 0) {
            const Block& block = *blocks_[index];
            for (; i < block.count; ++i)
                if (!visit(viewOf(block, block.lines[i]))) return false;
        }
        return true;
    }
    template <class Visit>
    bool forEach(Visit&& visit) const {
        return forEachFrom(1, std::forward<Visit>(visit));
    }

    LinePool& pool() { return pool_; }
    const LinePool& pool() const { return pool_; }
    // The blocks a load reads into, so that its lines can keep their bytes there.
    TextBlocks& textBlocks() { return texts_; }

private:
    // A line in 8 bytes. Lowest bit set: the address of its own buffer (an OwnText).
    // Clear: its text lies in its block's text block, at the offset in bits 1-31, with
    // the length in the high 32 bits; 0 is a line without text.
    using Slot = uint64_t;
    // The head of a line's own buffer; `capacity` bytes follow it.
    struct OwnText {
        uint32_t capacity;
        uint32_t length;
        uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
    };
    struct Block {
        uint32_t count;
        uint32_t sharedCount;        // lines whose text lies in `shared`
        TextBlock* shared;           // absent when sharedCount is 0; else held by this block
        uint32_t sharedMinCapacity;  // the minimum capacity those lines were loaded with
        uint32_t unused;
        Slot lines[LINE_BLOCK_SIZE];
    };
    static bool isOwn(Slot slot) { return (slot & 1) != 0; }
    static OwnText* ownOf(Slot slot) { return reinterpret_cast<OwnText*>(uintptr_t(slot & ~Slot(1))); }
    static Line viewOf(const Block& block, Slot slot) {
        if (isOwn(slot)) {
            OwnText* own = ownOf(slot);
            return Line{own->bytes(), own->capacity, own->length};
        }
        const uint32_t length = uint32_t(slot >> 32);
        if (length == 0) return Line{};
        return Line{block.shared->bytes + (uint32_t(slot) >> 1), capacityFor(uint64_t(length) + 1, block.sharedMinCapacity),
                    length, block.shared};
    }
    // appendRecord() where the record does not simply follow the last kept line: an empty
    // record, a copy, a new block of lines or another text block.
    bool appendInNewPlace(const uint8_t* bytes, uint32_t count, uint32_t minCapacity, TextBlock* keptIn);
    // Adds a line whose `count` bytes (count > 0) lie in `keptIn` after the last line of
    // `last`, the store's last block, which has room and shares `keptIn`.
    void addKept(Block& last, TextBlock* keptIn, const uint8_t* bytes, uint32_t count) {
        if (last.sharedCount++ == 0) texts_.hold(keptIn);
        last.lines[last.count++] = Slot(count) << 32 | Slot(keptIn->offsetOf(bytes)) << 1;
        ++count_;
    }
    // Line n's block and slot (1 <= n <= count).
    std::pair<Block*, Slot*> find(uint32_t n);
    OwnText* newOwnText(uint32_t capacity);  // zero-filled; nullptr when exhausted
    void releaseOwnText(OwnText* own);
    void releaseSlot(Block& block, Slot slot);
    size_t blockIndexOf(uint32_t n) const;  // the block holding line n (1 <= n <= count)
    Block* newBlock();
    void freeBlock(Block* block);
    // Moves `howMany` lines from `from` to `to` (after its lines), with their share of
    // `from`'s text block; `to` keeps no text of another text block.
    void moveSlots(Block& from, uint32_t first, uint32_t howMany, Block& to);
    void numberBlocks(size_t from, size_t to);  // from the previous block's number and count
    void shiftNumbers(size_t from, uint32_t added, uint32_t removed);
    void mergeWithPrevious(size_t blockIndex);  // when either is small and both fit in one

    LinePool pool_;
    TextBlocks texts_;
    std::vector<Block*> blocks_;
    std::vector<uint32_t> firstLine_;  // number of each block's first line
    uint32_t count_ = 0;
    mutable size_t lastBlock_ = 0;  // where the previous look-up ended; sequential access is O(1)
};

// DocFlags: bits of Document::flags.
struct DocFlags {
    enum : uint8_t {
        NoSaveAs = 0x01,
        NoSave = 0x02,
        NoOpen = 0x04,
        NoNew = 0x08,
        ReadOnly = 0x10,
        NotFound = 0x20,
        Modified = 0x40,
        Ebcdic = 0x80,
    };
};

struct Document {
    // `poolReservation`: see poolSizeForFile(); `poolLimit` bounds the pool (tests).
    explicit Document(size_t poolReservation = POOL_SIZE_NEW, size_t poolLimit = POOL_NO_LIMIT)
        : lines(poolReservation, poolLimit) {}

    uint32_t minCapacity = MIN_CAPACITY;
    uint32_t longestLength = 0;  // greatest line length seen; never lowered
    RecordFormat format;
    uint8_t flags = 0;
    std::optional<std::string> title;  // the quoted title of the command line
    std::string fileName;              // path, pipe name, or an Untitled name
    UniqueFd handle;                   // the loaded file (read-only) or the pipe connection
    uint32_t pipeSaves = 0;            // saves that reached the editor pipe; numbers their outcomes
    uint32_t topLine = 1;              // number of the line in the window's first text row
    uint32_t lineAfterWindow = 1;      // one page below topLine, at most the last line
    LineStore lines;
    EditHistory history;  // every change to `lines` made through the primitives below

    bool has(uint8_t flag) const { return (flags & flag) != 0; }
    uint32_t lineCount() const { return lines.count(); }
};

// One empty line of capacity minCapacity; cursor, top and left at 1; ready; no history.
// False when the pool cannot supply the line (the document is then left empty).
bool createEmpty(Document& document, ViewState& view);
// Closes the file or pipe, returns all lines and texts, forgets file name and title.
void closeDocument(Document& document);

// "QVEDIT - " followed by the title when there is one, else the file name.
std::string windowTitle(const Document& document);

Line lineByNumber(const Document& document, long long n);
uint32_t lengthOfLine(const Document& document, long long n);

// The primitives below change the lines and record each change in the history, in the
// step open (EditStep), or in a step of their own when none is open.

// `howMany` zeroed lines after line `after` (0: before the first). False (nothing
// changed) when the pool is exhausted.
bool insertLines(Document& document, uint32_t after, uint32_t howMany);
// A zeroed line after line n (0: before the first). False when the pool is exhausted.
bool insertAfter(Document& document, uint32_t n);
// Adds a line after the last as a load does (LineStore::appendRecord); false when the
// pool is exhausted.
bool appendLine(Document& document, const uint8_t* bytes, uint32_t count, TextBlock* keptIn);
// Removes lines; a document left without lines gets one empty line.
void eraseLines(Document& document, uint32_t first, uint32_t howMany);
// Removes lines and may leave the document without any: undo and redo, which put
// other lines in their place, use it; every other caller uses eraseLines().
void removeLines(Document& document, uint32_t first, uint32_t howMany);
// Makes room for `needed` bytes in line n: when the capacity is smaller, a new
// zero-filled buffer of needed + margin bytes (the margin cut where the sum would pass
// UINT32_MAX) with the old text. False when exhausted. Not a change of the text.
bool growText(Document& document, uint32_t n, uint32_t needed, GrowMargin margin);
// Replaces line n's text with `count` bytes (growing with `margin` when needed, bytes
// beyond the new end zeroed) and raises longestLength. False (nothing changed) when
// exhausted.
bool setLineText(Document& document, uint32_t n, const uint8_t* bytes, uint32_t count, GrowMargin margin);
// Returns line n's buffer (capacity 0, length 0), as a line left empty by an edit does.
void releaseText(Document& document, uint32_t n);
// Stores `bytes` as line n's text: setLineText(), or releaseText() for an empty text.
bool storeLineText(Document& document, uint32_t n, const std::vector<uint8_t>& bytes, GrowMargin margin);
// Moves topLine `count` lines down (negative: up) within the document, then sets the
// line after the window `page` lines below it (at most the last line).
void scrollTop(Document& document, long long count, uint32_t page);
inline void raiseLongestLength(Document& document, uint32_t length) {
    document.longestLength = std::max(document.longestLength, length);
}

// Builds a document line by line from a record reader (steps of loading): begin()
// empties the document and puts the cursor home, append() adds one record,
// finish() leaves one empty line when no record came and sets the window to the top.
class RecordAppender {
public:
    RecordAppender(Document& document, ViewState& view);
    // False when the pool is exhausted (the record is not added). Bytes that lie in
    // `keptIn`, the block a source read them into, stay there (LineStore::appendRecord).
    bool append(const uint8_t* bytes, uint32_t count, TextBlock* keptIn = nullptr) {
        raiseLongestLength(document_, count);
        return document_.lines.appendRecord(bytes, count, document_.minCapacity, keptIn);
    }
    // False when even the single empty line of an empty input cannot be made.
    bool finish();

private:
    Document& document_;
};

// Selection from the cursor: a cursor beyond the end of its line marks the column before it.
void startSelection(ViewState& view, uint32_t cursorLineLength);
void extendSelection(ViewState& view, uint32_t cursorLineLength);
void clearSelection(ViewState& view);

// Names of new documents: "Untitled", then Untitled1, Untitled2, ...
std::string takeUntitledName();
// A cancelled File New gives its number back.
void giveBackUntitledName();

}  // namespace qv
