// The line store in blocks, the document primitives, selection and Untitled names;
// see document.h.
#include "editor/document.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

const Line EMPTY_LINE{};

// Blocks holding fewer lines than this are merged with a neighbour when they fit.
constexpr uint32_t SMALL_BLOCK = LINE_BLOCK_SIZE / 4;

// A line's buffer size: `wanted` (a length with its spare room, summed in 64 bits) raised
// to `least`, the spare room cut where it would pass the 32-bit capacity. A record length
// near 2^32 must never wrap to a small buffer that its bytes are then copied into.
uint32_t capacityFor(uint64_t wanted, uint32_t least) {
    return uint32_t(std::clamp<uint64_t>(wanted, least, UINT32_MAX));
}

long cursorMark(const ViewState& view, uint32_t lineLength) {
    return view.cursorColumn > long(lineLength) ? view.cursorColumn - 1 : view.cursorColumn;
}

}  // namespace

// ---- LineStore ----

LineStore::LineStore(size_t poolReservation, size_t poolLimit) : pool_(poolReservation, poolLimit) {}

LineStore::~LineStore() = default;  // the pool releases every buffer and block at once

LineStore::Block* LineStore::newBlock() {
    return reinterpret_cast<Block*>(pool_.allocate(sizeof(Block)));  // zero-filled: empty lines
}

void LineStore::freeBlock(Block* block) {
    for (uint32_t i = 0; i < block->count; ++i) pool_.release(block->lines[i].text, block->lines[i].capacity);
    pool_.release(reinterpret_cast<uint8_t*>(block), sizeof(Block));
}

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

const Line& LineStore::line(long long n) const {
    if (count_ == 0) return EMPTY_LINE;
    const uint32_t number = uint32_t(std::clamp<long long>(n, 1, count_));
    const size_t index = blockIndexOf(number);
    return blocks_[index]->lines[number - firstLine_[index]];
}

Line& LineStore::line(long long n) { return const_cast<Line&>(static_cast<const LineStore&>(*this).line(n)); }

void LineStore::numberBlocks(size_t from, size_t to) {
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
    if (!blocks_.empty() && blocks_[index]->count + howMany <= LINE_BLOCK_SIZE) {
        Block* block = blocks_[index];
        std::memmove(&block->lines[offset + howMany], &block->lines[offset], (block->count - offset) * sizeof(Line));
        std::memset(static_cast<void*>(&block->lines[offset]), 0, howMany * sizeof(Line));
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
    const size_t blocksNeeded = (rest + LINE_BLOCK_SIZE - 1) / LINE_BLOCK_SIZE + (tail > 0 ? 1 : 0);
    std::vector<Block*> made;
    made.reserve(blocksNeeded);
    for (size_t i = 0; i < blocksNeeded; ++i) {
        Block* block = newBlock();
        if (block == nullptr) {
            for (Block* unused : made) pool_.release(reinterpret_cast<uint8_t*>(unused), sizeof(Block));
            return false;
        }
        made.push_back(block);
    }
    uint32_t left = rest;
    for (size_t i = 0; i + (tail > 0 ? 1 : 0) < made.size(); ++i) {
        made[i]->count = std::min(left, LINE_BLOCK_SIZE);
        left -= made[i]->count;
    }
    if (!blocks_.empty()) {
        Block* current = blocks_[index];
        if (tail > 0) {
            Block* tailBlock = made.back();
            std::memcpy(static_cast<void*>(tailBlock->lines), &current->lines[offset], tail * sizeof(Line));
            tailBlock->count = tail;
        }
        std::memset(static_cast<void*>(&current->lines[offset]), 0, (LINE_BLOCK_SIZE - offset) * sizeof(Line));
        current->count = offset + intoCurrent;
        ++index;
    }
    blocks_.insert(blocks_.begin() + long(index), made.begin(), made.end());
    firstLine_.insert(firstLine_.begin() + long(index), made.size(), 0);
    count_ += howMany;
    numberBlocks(index, index + made.size());
    shiftNumbers(index + made.size(), howMany, 0);
    return true;
}

void LineStore::mergeWithPrevious(size_t blockIndex) {
    if (blockIndex == 0 || blockIndex >= blocks_.size()) return;
    Block* previous = blocks_[blockIndex - 1];
    Block* block = blocks_[blockIndex];
    if (block->count >= SMALL_BLOCK && previous->count >= SMALL_BLOCK) return;
    if (previous->count + block->count > LINE_BLOCK_SIZE) return;
    std::memcpy(static_cast<void*>(&previous->lines[previous->count]), block->lines, block->count * sizeof(Line));
    previous->count += block->count;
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
    while (left > 0) {
        Block* block = blocks_[index];
        const uint32_t take = std::min(left, block->count - offset);
        for (uint32_t i = offset; i < offset + take; ++i) pool_.release(block->lines[i].text, block->lines[i].capacity);
        std::memmove(&block->lines[offset], &block->lines[offset + take], (block->count - offset - take) * sizeof(Line));
        block->count -= take;
        std::memset(static_cast<void*>(&block->lines[block->count]), 0, take * sizeof(Line));
        left -= take;
        offset = 0;
        ++index;
    }
    // Drop the blocks left empty and number the rest: the touched blocks by their
    // counts, the ones after them by moving their numbers down.
    size_t kept = startIndex;
    uint32_t nextNumber = firstLine_[startIndex];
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
    lastBlock_ = 0;
}

bool LineStore::appendRecord(const uint8_t* bytes, uint32_t count, uint32_t minCapacity) {
    uint8_t* text = nullptr;
    uint32_t capacity = 0;
    if (count > 0) {
        capacity = capacityFor(uint64_t(count) + 1, minCapacity);
        text = pool_.allocate(capacity);
        if (text == nullptr) return false;
        std::memcpy(text, bytes, count);
    }
    if (blocks_.empty() || blocks_.back()->count == LINE_BLOCK_SIZE) {
        Block* block = newBlock();
        if (block == nullptr) {
            pool_.release(text, capacity);
            return false;
        }
        firstLine_.push_back(count_ + 1);
        blocks_.push_back(block);
    }
    Block* last = blocks_.back();
    last->lines[last->count++] = Line{text, capacity, count};
    ++count_;
    return true;
}

bool LineStore::setCapacity(uint32_t n, uint32_t capacity) {
    Line& target = line(n);
    uint8_t* text = nullptr;
    if (capacity > 0) {
        text = pool_.allocate(capacity);
        if (text == nullptr) return false;
        if (target.length > 0) std::memcpy(text, target.text, std::min(target.length, capacity));
    }
    pool_.release(target.text, target.capacity);
    target.text = text;
    target.capacity = capacity;
    target.length = std::min(target.length, capacity);
    return true;
}

void LineStore::clear() {
    blocks_.clear();
    firstLine_.clear();
    count_ = 0;
    lastBlock_ = 0;
    pool_.releaseAll();
}

// ---- Document primitives ----

bool createEmpty(Document& document, ViewState& view) {
    document.lines.clear();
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

bool resetDocument(Document& document, ViewState& view) { return createEmpty(document, view); }

void closeDocument(Document& document) {
    document.handle.reset();
    document.lines.clear();
    document.fileName.clear();
    document.title.reset();
}

std::string windowTitle(const Document& document) {
    return "QVEDIT - " + (document.title ? *document.title : document.fileName);
}

const Line& lineByNumber(const Document& document, long long n) { return document.lines.line(n); }

uint32_t lengthOfLine(const Document& document, long long n) { return document.lines.line(n).length; }

bool insertAfter(Document& document, uint32_t n) { return document.lines.insertEmpty(n, 1); }

void eraseLines(Document& document, uint32_t first, uint32_t howMany) {
    document.lines.erase(first, howMany);
    if (document.lines.empty()) document.lines.appendRecord(nullptr, 0, 0);
    const uint32_t last = document.lines.count();
    document.topLine = std::min(document.topLine, last);
    document.lineAfterWindow = std::min(document.lineAfterWindow, last);
}

bool growText(Document& document, uint32_t n, uint32_t needed, GrowMargin margin) {
    const Line& target = document.lines.line(n);
    if (needed <= target.capacity) return true;
    return document.lines.setCapacity(n, capacityFor(uint64_t(needed) + uint32_t(margin), needed));
}

bool setLineText(Document& document, uint32_t n, const uint8_t* bytes, uint32_t count, GrowMargin margin) {
    if (!growText(document, n, count, margin)) return false;
    Line& target = document.lines.line(n);
    if (count > 0) std::memmove(target.text, bytes, count);
    if (target.length > count) std::memset(target.text + count, 0, target.length - count);
    target.length = count;
    raiseLongestLength(document, count);
    return true;
}

void releaseText(Document& document, uint32_t n) {
    document.lines.line(n).length = 0;
    document.lines.setCapacity(n, 0);
}

void scrollTop(Document& document, long long count, uint32_t page) {
    const long long last = std::max<uint32_t>(document.lines.count(), 1);
    document.topLine = uint32_t(std::clamp<long long>(document.topLine + count, 1, last));
    document.lineAfterWindow = uint32_t(std::min<long long>(document.topLine + page, last));
}

void markModified(Document& document) { document.flags |= DocFlags::Modified; }

void raiseLongestLength(Document& document, uint32_t length) {
    document.longestLength = std::max(document.longestLength, length);
}

// ---- Loading ----

RecordAppender::RecordAppender(Document& document, ViewState& view) : document_(document) {
    document.lines.clear();
    view.cursorLine = 1;
    view.cursorColumn = 1;
    view.leftColumn = 1;
    document.topLine = 1;
    document.lineAfterWindow = 1;
}

bool RecordAppender::append(const uint8_t* bytes, uint32_t count) {
    raiseLongestLength(document_, count);
    return document_.lines.appendRecord(bytes, count, document_.minCapacity);
}

bool RecordAppender::finish() {
    document_.topLine = 1;
    document_.lineAfterWindow = 1;
    if (!document_.lines.empty()) return true;
    return document_.lines.appendRecord(nullptr, 0, 0);
}

// ---- Selection ----

void startSelection(ViewState& view, uint32_t cursorLineLength) {
    view.selection.anchorLine = view.cursorLine;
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
    const unsigned number = untitledCounter++;
    return number == 0 ? std::string("Untitled") : "Untitled" + std::to_string(number);
}

void giveBackUntitledName() {
    if (untitledCounter > 0) --untitledCounter;
}

}  // namespace qv
