// The line store in blocks, the document primitives, selection and Untitled names;
// see document.h.
#include "editor/document.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// Blocks holding fewer lines than this are merged with a neighbour when they fit.
constexpr uint32_t SMALL_BLOCK = LINE_BLOCK_SIZE / 4;

// Gives the column a selection end records. A cursor past the end of its line marks one column to
// its left, not the line's end: with length 5, cursor column 7 gives 6, while column 5 stays 5.
long cursorMark(const ViewState& view, uint32_t lineLength) {
    return view.cursorColumn > long(lineLength) ? view.cursorColumn - 1 : view.cursorColumn;
}

}  // namespace

// ---- LineStore ----

LineStore::LineStore(size_t poolReservation, size_t poolLimit) : pool_(poolReservation, poolLimit), texts_(pool_) {}

LineStore::~LineStore() = default;  // the text blocks are unmapped, then the pool releases the rest at once

// Nothing here sets the fields. The block is used as it arrives from the pool, with count 0 and no
// shared text block, and a nullptr means the pool is exhausted; insertEmpty and appendInNewPlace
// check for it.
LineStore::Block* LineStore::newBlock() {
    return reinterpret_cast<Block*>(pool_.allocate(sizeof(Block)));  // zero-filled: empty lines
}

// The header and its bytes are one allocation of sizeof(OwnText) + capacity. Only capacity is set
// here; callers set length after copying text in.
LineStore::OwnText* LineStore::newOwnText(uint32_t capacity) {
    uint8_t* memory = pool_.allocate(sizeof(OwnText) + size_t(capacity));
    if (memory == nullptr) return nullptr;
    auto* own = reinterpret_cast<OwnText*>(memory);
    own->capacity = capacity;
    return own;
}

// Releases the same size newOwnText allocated, read back from the header, so a buffer's capacity
// must never change while it is alive.
void LineStore::releaseOwnText(OwnText* own) {
    pool_.release(reinterpret_cast<uint8_t*>(own), sizeof(OwnText) + size_t(own->capacity));
}

// A slot is one of three kinds: an own buffer goes back to the pool; a loaded line lowers the
// block's shared count, and the last one lets go of the block's hold on its text block; a 0 slot
// holds nothing to release.
void LineStore::releaseSlot(Block& block, Slot slot) {
    if (isOwn(slot)) {
        releaseOwnText(ownOf(slot));
    } else if (slot != 0 && --block.sharedCount == 0) {
        texts_.letGo(block.shared);
        block.shared = nullptr;
    }
}

// Releases the first `count` slots and then the block. A caller that has already moved the lines
// out sets count to 0 first, so moved slots are not released twice.
void LineStore::freeBlock(Block* block) {
    for (uint32_t i = 0; i < block->count; ++i) releaseSlot(*block, block->lines[i]);
    pool_.release(reinterpret_cast<uint8_t*>(block), sizeof(Block));
}

// Only slots that are non-zero and not own buffers count as shared. Own buffers and empty slots
// move as plain values. The source slots are neither cleared nor subtracted from from.count; the
// caller does that. Example: moving 3 lines, 2 of them loaded, when from.sharedCount is 2 gives
// `to` a hold on the text block and ends from's hold.
void LineStore::moveSlots(Block& from, uint32_t first, uint32_t howMany, Block& to) {
    uint32_t shared = 0;
    for (uint32_t i = first; i < first + howMany; ++i) shared += from.lines[i] != 0 && !isOwn(from.lines[i]) ? 1 : 0;
    std::memcpy(&to.lines[to.count], &from.lines[first], howMany * sizeof(Slot));
    to.count += howMany;
    if (shared == 0) return;
    if (to.sharedCount == 0) {
        to.shared = from.shared;
        to.sharedMinCapacity = from.sharedMinCapacity;
        texts_.hold(to.shared);
    }
    to.sharedCount += shared;
    from.sharedCount -= shared;
    if (from.sharedCount == 0) {
        texts_.letGo(from.shared);
        from.shared = nullptr;
    }
}

// Tries the block of the previous look-up, then the one after it, so a sequential walk never
// searches. Otherwise upper_bound finds the first block whose first number exceeds n, and the
// block before it holds n. Example: firstLine_ {1, 257, 400} with n 300 stops at index 2, giving
// block 1.
size_t LineStore::blockIndexOf(uint32_t n) const {
    const size_t cached = lastBlock_ < blocks_.size() ? lastBlock_ : 0;
    if (n >= firstLine_[cached] && n < firstLine_[cached] + blocks_[cached]->count) return cached;
    const size_t next = cached + 1;
    if (next < blocks_.size() && n >= firstLine_[next] && n < firstLine_[next] + blocks_[next]->count) {
        lastBlock_ = next;
        return next;
    }
    const auto after = std::upper_bound(firstLine_.begin(), firstLine_.end(), n);
    lastBlock_ = size_t(after - firstLine_.begin()) - 1;
    return lastBlock_;
}

// The slot pointer points into the block itself and stays valid only until blocks are inserted,
// merged or freed.
std::pair<LineStore::Block*, LineStore::Slot*> LineStore::find(uint32_t n) {
    const size_t index = blockIndexOf(n);
    Block* block = blocks_[index];
    return {block, &block->lines[n - firstLine_[index]]};
}

Line LineStore::line(long long n) const {
    if (count_ == 0) return Line{};
    // Clamping makes line(0) the first line and line(count + 5) the last.
    const uint32_t number = uint32_t(std::clamp<long long>(n, 1, count_));
    const size_t index = blockIndexOf(number);
    const Block& block = *blocks_[index];
    return viewOf(block, block.lines[number - firstLine_[index]]);
}

void LineStore::numberBlocks(size_t from, size_t to) {
    // Each block is numbered from the block before it, so blocks below `from` must already be
    // right; block 0 always starts at 1.
    for (size_t i = from; i < to; ++i) firstLine_[i] = i == 0 ? 1 : firstLine_[i - 1] + blocks_[i - 1]->count;
}

void LineStore::shiftNumbers(size_t from, uint32_t added, uint32_t removed) {
    // Touches only the numbers, never the blocks: one pass over a compact array.
    for (size_t i = from; i < firstLine_.size(); ++i) firstLine_[i] = firstLine_[i] + added - removed;
}

bool LineStore::insertEmpty(uint32_t after, uint32_t howMany) {
    if (howMany == 0) return true;
    after = std::min(after, count_);
    // Where the new lines go: block `index`, position `offset` inside it.
    size_t index = 0;
    uint32_t offset = 0;
    if (blocks_.empty()) {
        index = 0;
    } else if (after == count_) {
        index = blocks_.size() - 1;
        offset = blocks_[index]->count;
    } else {
        index = blockIndexOf(after + 1);
        offset = after + 1 - firstLine_[index];
    }
    // Fast path: the target block has room. Its tail moves right and the gap is zeroed into empty
    // lines. Example: with 200 lines, offset 50 and 10 new lines, slots 50..199 move to 60..209,
    // and only later blocks are renumbered.
    if (!blocks_.empty() && blocks_[index]->count + howMany <= LINE_BLOCK_SIZE) {
        Block* block = blocks_[index];
        std::memmove(&block->lines[offset + howMany], &block->lines[offset], (block->count - offset) * sizeof(Slot));
        std::memset(&block->lines[offset], 0, howMany * sizeof(Slot));
        block->count += howMany;
        count_ += howMany;
        shiftNumbers(index + 1, howMany, 0);
        return true;
    }
    // The lines after the insertion point move to a block of their own; the new lines
    // fill the rest of the current block and as many new blocks as they need.
    const uint32_t tail = blocks_.empty() ? 0 : blocks_[index]->count - offset;
    const uint32_t intoCurrent = blocks_.empty() ? 0 : std::min(howMany, LINE_BLOCK_SIZE - offset);
    const uint32_t rest = howMany - intoCurrent;
    // Example with 256-line blocks: a full block of 250 lines, offset 100 and 300 new lines gives
    // tail 150, intoCurrent 156 and rest 144, so two new blocks are needed, one for the 144 lines
    // and one for the tail.
    const size_t blocksNeeded = (rest + LINE_BLOCK_SIZE - 1) / LINE_BLOCK_SIZE + (tail > 0 ? 1 : 0);
    std::vector<Block*> made;
    made.reserve(blocksNeeded);
    // Every block is taken before any line moves, so running out of pool returns the blocks
    // already made and leaves the store unchanged.
    for (size_t i = 0; i < blocksNeeded; ++i) {
        Block* block = newBlock();
        if (block == nullptr) {
            for (Block* unused : made) pool_.release(reinterpret_cast<uint8_t*>(unused), sizeof(Block));
            return false;
        }
        made.push_back(block);
    }
    uint32_t left = rest;
    // The new lines are spread over the made blocks; their slots are zero, which means empty. When
    // there is a tail, the last made block is kept for it and gets its count through moveSlots.
    for (size_t i = 0; i + (tail > 0 ? 1 : 0) < made.size(); ++i) {
        made[i]->count = std::min(left, LINE_BLOCK_SIZE);
        left -= made[i]->count;
    }
    if (!blocks_.empty()) {
        Block* current = blocks_[index];
        // The tail leaves first, then the current block's slots from offset on are zeroed so its
        // share of the new lines is empty. The made blocks go right after it; with an empty store,
        // index stays 0 and they are the whole store.
        if (tail > 0) moveSlots(*current, offset, tail, *made.back());
        std::memset(&current->lines[offset], 0, (LINE_BLOCK_SIZE - offset) * sizeof(Slot));
        current->count = offset + intoCurrent;
        ++index;
    }
    blocks_.insert(blocks_.begin() + long(index), made.begin(), made.end());
    firstLine_.insert(firstLine_.begin() + long(index), made.size(), 0);
    count_ += howMany;
    // The new blocks are numbered from the current block, whose count already includes
    // intoCurrent, and every later block moves down by howMany.
    numberBlocks(index, index + made.size());
    shiftNumbers(index + made.size(), howMany, 0);
    return true;
}

void LineStore::mergeWithPrevious(size_t blockIndex) {
    if (blockIndex == 0 || blockIndex >= blocks_.size()) return;
    Block* previous = blocks_[blockIndex - 1];
    Block* block = blocks_[blockIndex];
    // Merges only when one of the two holds fewer than a quarter of a block's lines and together
    // they fit in one block.
    if (block->count >= SMALL_BLOCK && previous->count >= SMALL_BLOCK) return;
    if (previous->count + block->count > LINE_BLOCK_SIZE) return;
    // A block's loaded lines all lie in one text block.
    const bool bothShare = previous->sharedCount > 0 && block->sharedCount > 0;
    // A block has one shared pointer, and its minimum capacity decides the capacity each loaded
    // line reports. Two blocks that both hold loaded lines merge only when both values match.
    if (bothShare && (previous->shared != block->shared || previous->sharedMinCapacity != block->sharedMinCapacity))
        return;
    moveSlots(*block, 0, block->count, *previous);
    // The lines now belong to `previous`, so count 0 keeps freeBlock from releasing their texts.
    // The numbers stay right because the moved lines follow the previous block's lines.
    block->count = 0;
    freeBlock(block);
    blocks_.erase(blocks_.begin() + long(blockIndex));
    firstLine_.erase(firstLine_.begin() + long(blockIndex));
}

void LineStore::erase(uint32_t first, uint32_t howMany) {
    if (count_ == 0 || first < 1 || first > count_ || howMany == 0) return;
    howMany = std::min(howMany, count_ - first + 1);
    size_t index = blockIndexOf(first);
    const size_t startIndex = index;
    uint32_t offset = first - firstLine_[index];
    uint32_t left = howMany;
    // Only the first block starts at `offset`. In each block the taken slots are released, the gap
    // is closed, and the vacated slots are zeroed, because insertEmpty expects unused slots to be
    // zero.
    while (left > 0) {
        Block* block = blocks_[index];
        const uint32_t take = std::min(left, block->count - offset);
        for (uint32_t i = offset; i < offset + take; ++i) releaseSlot(*block, block->lines[i]);
        std::memmove(&block->lines[offset], &block->lines[offset + take], (block->count - offset - take) * sizeof(Slot));
        block->count -= take;
        std::memset(&block->lines[block->count], 0, take * sizeof(Slot));
        left -= take;
        offset = 0;
        ++index;
    }
    // Drop the blocks left empty and number the rest: the touched blocks by their
    // counts, the ones after them by moving their numbers down.
    size_t kept = startIndex;
    uint32_t nextNumber = firstLine_[startIndex];
    // One compaction pass. Touched blocks that are left empty are freed, and the others are
    // numbered from the first touched block's old number; untouched blocks drop by howMany.
    // Example: three full blocks at 1, 257 and 513, erasing 100 lines from 200, end up at 1 (199
    // lines), 200 (213 lines) and 413.
    for (size_t i = startIndex; i < blocks_.size(); ++i) {
        Block* block = blocks_[i];
        if (i < index && block->count == 0) {
            freeBlock(block);
            continue;
        }
        if (i < index) {
            firstLine_[kept] = nextNumber;
            nextNumber += block->count;
        } else {
            firstLine_[kept] = firstLine_[i] - howMany;
        }
        blocks_[kept++] = block;
    }
    blocks_.resize(kept);
    firstLine_.resize(kept);
    count_ -= howMany;
    // Merging moves lines into the previous block and keeps every line's number.
    mergeWithPrevious(startIndex + 1);
    mergeWithPrevious(startIndex);
    // Block indices changed, so the cached look-up restarts at the first block.
    lastBlock_ = 0;
}

bool LineStore::appendInNewPlace(const uint8_t* bytes, uint32_t count, uint32_t minCapacity, TextBlock* keptIn) {
    // Non-empty bytes that lie in keptIn stay there; any others are copied into a buffer of count
    // + 1 raised to minCapacity. An empty record becomes slot 0 with no buffer.
    const bool kept = count > 0 && keptIn != nullptr && keptIn->holds(bytes, count);
    OwnText* own = nullptr;
    if (count > 0 && !kept) {
        own = newOwnText(capacityFor(uint64_t(count) + 1, minCapacity));
        if (own == nullptr) return false;
        std::memcpy(own->bytes(), bytes, count);
        own->length = count;
    }
    Block* last = blocks_.empty() ? nullptr : blocks_.back();
    // A copied line fits any last block with room. A kept line also needs that block to hold no
    // loaded lines, or lines from the same text block with the same minimum capacity.
    const bool fits = last != nullptr && last->count < LINE_BLOCK_SIZE &&
                      (!kept || last->sharedCount == 0 ||
                       (last->shared == keptIn && last->sharedMinCapacity == minCapacity));
    if (!fits) {
        last = newBlock();
        // When no block can be had, the copy is returned as well, so a failed append adds nothing.
        if (last == nullptr) {
            if (own != nullptr) releaseOwnText(own);
            return false;
        }
        firstLine_.push_back(count_ + 1);
        blocks_.push_back(last);
    }
    if (kept) {
        // The block adopts keptIn only when it holds no loaded lines; addKept takes the hold and
        // counts the line.
        if (last->sharedCount == 0) {
            last->shared = keptIn;
            last->sharedMinCapacity = minCapacity;
        }
        addKept(*last, keptIn, bytes, count);
        return true;
    }
    // The own buffer's address with its lowest bit set marks the slot as own text.
    last->lines[last->count++] = own != nullptr ? Slot(reinterpret_cast<uintptr_t>(own)) | 1 : 0;
    ++count_;
    return true;
}

bool LineStore::setCapacity(uint32_t n, uint32_t capacity) {
    if (count_ == 0) return false;
    auto [block, slot] = find(std::clamp<uint32_t>(n, 1, count_));
    Slot fresh = 0;
    // The new buffer is made before the old slot is released, so a failure leaves the line
    // unchanged. Example: a 100-byte text given capacity 80 keeps 80 bytes, and capacity 0 leaves
    // slot 0 with no text.
    if (capacity > 0) {
        const Line old = viewOf(*block, *slot);
        OwnText* own = newOwnText(capacity);
        if (own == nullptr) return false;
        own->length = std::min(old.length, capacity);
        if (own->length > 0) std::memcpy(own->bytes(), old.text, own->length);
        fresh = reinterpret_cast<uintptr_t>(own) | 1;
    }
    releaseSlot(*block, *slot);
    *slot = fresh;
    return true;
}

bool LineStore::setText(uint32_t n, const uint8_t* bytes, uint32_t count) {
    if (count_ == 0) return false;
    const uint32_t number = std::clamp<uint32_t>(n, 1, count_);
    const Line old = line(number);
    // A line with no buffer accepts only an empty text. A loaded line first gets its own buffer
    // with the capacity it showed, and its slot is then read again.
    if (old.capacity == 0) return count == 0;
    if (!isOwn(*find(number).second) && !setCapacity(number, old.capacity)) return false;
    OwnText* own = ownOf(*find(number).second);
    // memmove, because the bytes may already lie in this line's own buffer. Old bytes past the new
    // end are zeroed so bytes beyond length stay zero.
    if (count > 0) std::memmove(own->bytes(), bytes, count);
    if (own->length > count) std::memset(own->bytes() + count, 0, own->length - count);
    own->length = count;
    return true;
}

void LineStore::clear() {
    // Blocks are not freed one by one; the text blocks and then the pool release everything at
    // once.
    blocks_.clear();
    firstLine_.clear();
    count_ = 0;
    lastBlock_ = 0;
    texts_.releaseAll();
    pool_.releaseAll();
}

// ---- Document primitives ----

bool createEmpty(Document& document, ViewState& view) {
    document.lines.clear();
    document.history.reset();
    // The record is added with minimum capacity 0, so it starts as slot 0, and setCapacity then
    // gives it a buffer of minCapacity.
    if (!document.lines.appendRecord(nullptr, 0, 0) || !document.lines.setCapacity(1, document.minCapacity)) {
        document.lines.clear();
        return false;
    }
    document.topLine = 1;
    document.lineAfterWindow = 1;
    view.cursorLine = 1;
    view.cursorColumn = 1;
    view.leftColumn = 1;
    view.documentReady = true;
    return true;
}

void closeDocument(Document& document) {
    // The handle closes before the lines and texts are returned.
    document.handle.reset();
    document.lines.clear();
    document.fileName.clear();
    document.title.reset();
}

std::string windowTitle(const Document& document) {
    // Example: title "Notes" gives "QVEDIT - Notes"; without a title the file name follows the
    // dash.
    return "QVEDIT - " + (document.title ? *document.title : document.fileName);
}

Line lineByNumber(const Document& document, long long n) { return document.lines.line(n); }

uint32_t lengthOfLine(const Document& document, long long n) { return document.lines.line(n).length; }

bool insertLines(Document& document, uint32_t after, uint32_t howMany) {
    // The step is opened first, so the insertion joins an open step or gets one of its own; the
    // history records it as starting at line after + 1.
    EditStep step(document);
    after = std::min(after, document.lines.count());
    if (howMany == 0) return true;
    if (!document.lines.insertEmpty(after, howMany)) return false;
    document.history.recordInsertedLines(after + 1, howMany);
    return true;
}

bool insertAfter(Document& document, uint32_t n) { return insertLines(document, n, 1); }

bool appendLine(Document& document, const uint8_t* bytes, uint32_t count, TextBlock* keptIn) {
    EditStep step(document);
    if (!document.lines.appendRecord(bytes, count, document.minCapacity, keptIn)) return false;
    // After the append, the new line's number is the line count.
    document.history.recordInsertedLines(document.lines.count(), 1);
    raiseLongestLength(document, count);
    return true;
}

void removeLines(Document& document, uint32_t first, uint32_t howMany) {
    const uint32_t count = document.lines.count();
    if (first < 1 || first > count || howMany == 0) return;
    // The range is clamped before recording so the history holds exactly the removed lines, and it
    // is recorded before erase because recording reads their texts from the store.
    howMany = std::min(howMany, count - first + 1);
    EditStep step(document);
    document.history.recordRemovedLines(document.lines, first, howMany);
    document.lines.erase(first, howMany);
    const uint32_t last = std::max(document.lines.count(), 1u);
    // topLine and lineAfterWindow are cut to the last line, and to 1 when no line is left.
    document.topLine = std::min(document.topLine, last);
    document.lineAfterWindow = std::min(document.lineAfterWindow, last);
}

void eraseLines(Document& document, uint32_t first, uint32_t howMany) {
    // One step covers both the removal and the empty line added to an emptied document, so undo
    // restores both together.
    EditStep step(document);
    removeLines(document, first, howMany);
    if (document.lines.empty()) insertLines(document, 0, 1);
}

bool growText(Document& document, uint32_t n, uint32_t needed, GrowMargin margin) {
    // Example: 100 bytes needed with the Typing margin give capacity 136, while a need near
    // UINT32_MAX gives UINT32_MAX.
    if (needed <= document.lines.line(n).capacity) return true;
    return document.lines.setCapacity(n, capacityFor(uint64_t(needed) + uint32_t(margin), needed));
}

bool setLineText(Document& document, uint32_t n, const uint8_t* bytes, uint32_t count, GrowMargin margin) {
    if (document.lines.empty()) return false;
    n = std::clamp<uint32_t>(n, 1, document.lines.count());
    EditStep step(document);
    if (!growText(document, n, count, margin)) return false;
    // A loaded line first gets a buffer of its own, so that nothing can fail once the
    // change is recorded.
    Line old = document.lines.line(n);
    if (old.keptIn != nullptr) {
        if (!document.lines.setCapacity(n, old.capacity)) return false;
        old = document.lines.line(n);
    }
    // Recorded only once nothing can fail: the buffer is already big enough and owned, so setText
    // below cannot run out.
    document.history.recordTextChange(n, old.text, old.length, bytes, count);
    document.lines.setText(n, bytes, count);
    raiseLongestLength(document, count);
    return true;
}

void releaseText(Document& document, uint32_t n) {
    if (document.lines.empty()) return;
    n = std::clamp<uint32_t>(n, 1, document.lines.count());
    EditStep step(document);
    const Line old = document.lines.line(n);
    // The empty text is recorded before the buffer goes back; setCapacity with 0 allocates nothing
    // and cannot fail.
    document.history.recordTextChange(n, old.text, old.length, nullptr, 0);
    document.lines.setCapacity(n, 0);
}

bool storeLineText(Document& document, uint32_t n, const std::vector<uint8_t>& bytes, GrowMargin margin) {
    if (bytes.empty()) {
        releaseText(document, n);
        return true;
    }
    return setLineText(document, n, bytes.data(), uint32_t(bytes.size()), margin);
}

void scrollTop(Document& document, long long count, uint32_t page) {
    const long long last = std::max<uint32_t>(document.lines.count(), 1);
    // Example: with 100 lines, topLine 95, count 10 and page 20, topLine becomes 100 and
    // lineAfterWindow 100.
    document.topLine = uint32_t(std::clamp<long long>(document.topLine + count, 1, last));
    document.lineAfterWindow = uint32_t(std::min<long long>(document.topLine + page, last));
}

// ---- Loading ----

RecordAppender::RecordAppender(Document& document, ViewState& view) : document_(document) {
    document.lines.clear();
    document.history.reset();
    view.cursorLine = 1;
    view.cursorColumn = 1;
    view.leftColumn = 1;
    document.topLine = 1;
    document.lineAfterWindow = 1;
}

bool RecordAppender::finish() {
    document_.topLine = 1;
    document_.lineAfterWindow = 1;
    if (!document_.lines.empty()) return true;
    // An empty input gets one line made with minimum capacity 0, so it has no buffer, unlike the
    // line createEmpty makes.
    return document_.lines.appendRecord(nullptr, 0, 0);
}

// ---- Selection ----

void startSelection(ViewState& view, uint32_t cursorLineLength) {
    view.selection.anchorLine = view.cursorLine;
    // The anchor and the end start at the same mark, so a new selection covers nothing until the
    // cursor moves.
    view.selection.anchorColumn = cursorMark(view, cursorLineLength);
    extendSelection(view, cursorLineLength);
}

void extendSelection(ViewState& view, uint32_t cursorLineLength) {
    view.selection.endLine = view.cursorLine;
    view.selection.endColumn = cursorMark(view, cursorLineLength);
}

void clearSelection(ViewState& view) { view.selection = Selection{}; }

// ---- Untitled names ----

namespace {
unsigned untitledCounter = 0;  // touched on the window thread only
}

std::string takeUntitledName() {
    // The first name taken is "Untitled", then "Untitled1", "Untitled2" and so on.
    const unsigned number = untitledCounter++;
    return number == 0 ? std::string("Untitled") : "Untitled" + std::to_string(number);
}

void giveBackUntitledName() {
    // Never goes below 0; it gives back the last number taken.
    if (untitledCounter > 0) --untitledCounter;
}

}  // namespace qv
