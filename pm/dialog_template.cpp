// The dialog template's byte layout: field-by-field writers and a bounds-checked reader.
#include "pm/dialog_template.h"

#include <cerrno>

#include "shared/byte_order.h"

namespace qv {

namespace {

// Checks without overflow that `length` bytes starting at `offset` lie within `size`, by
// subtracting rather than adding `offset + length`. For example, size 30, offset 20 and length 10
// fit, while offset 31 fails the first test before `size - offset` could wrap.
bool fits(size_t size, size_t offset, size_t length) {
    return offset <= size && length <= size - offset;
}

// Reads the presentation parameter block at `offset`: a byte count, then parameters
// of id, value length and value until the count is used up.
bool readPresParams(std::span<const uint8_t> bytes, size_t offset, std::vector<PresParam>& params) {
    if (!fits(bytes.size(), offset, 4)) return false;
    const uint32_t count = getU32Le(bytes.data() + offset);
    // The declared byte count must itself lie inside `bytes`. Each parameter below is then checked
    // against `end` rather than the buffer, so no parameter can run past its own block into the
    // bytes that follow it.
    if (!fits(bytes.size(), offset + 4, count)) return false;
    size_t at = offset + 4;
    const size_t end = at + count;
    // The count covers the id, length and value fields but not itself, as writePresParamBlock
    // stores it. For a 3-byte value the count is 11, and the single parameter ends exactly at
    // `end`. Parameters are appended to `params` and never cleared here.
    while (at < end) {
        if (!fits(end, at, 8)) return false;
        PresParam param;
        param.id = getU32Le(bytes.data() + at);
        const uint32_t length = getU32Le(bytes.data() + at + 4);
        at += 8;
        if (!fits(end, at, length)) return false;
        param.value.assign(bytes.begin() + at, bytes.begin() + at + length);
        at += length;
        params.push_back(std::move(param));
    }
    return true;
}

// Resolves the references of one record into `item`; false when one points outside.
bool resolveItem(std::span<const uint8_t> bytes, const DialogItemRecord& record, TemplateItem& item) {
    item.childCount = record.childCount;
    item.style = record.style;
    item.x = record.x;
    item.y = record.y;
    item.cx = record.cx;
    item.cy = record.cy;
    item.id = record.id;
    // A zero name length means the offset field is reused as the class number. A named class
    // leaves `windowClass` at 0, so neither control-data branch below matches it.
    if (record.classNameLength == 0) {
        item.windowClass = record.classNameOffset;
    } else {
        if (!fits(bytes.size(), record.classNameOffset, record.classNameLength)) return false;
        item.className.assign(reinterpret_cast<const char*>(bytes.data()) + record.classNameOffset,
                              record.classNameLength);
    }
    if (record.textLength > 0) {
        if (!fits(bytes.size(), record.textOffset, record.textLength)) return false;
        item.text.assign(reinterpret_cast<const char*>(bytes.data()) + record.textOffset, record.textLength);
    }
    // TEMPLATE_NO_OFFSET marks an absent block, so 0xFFFF can never be used as a real parameter
    // offset.
    if (record.presParamsOffset != TEMPLATE_NO_OFFSET &&
        !readPresParams(bytes, record.presParamsOffset, item.presParams)) {
        return false;
    }
    // Control data is decoded only for frame and menu items; for any other class it is accepted
    // and skipped.
    if (record.controlDataOffset == TEMPLATE_NO_OFFSET) return true;
    if (item.windowClass == WC_FRAME) {
        if (!fits(bytes.size(), record.controlDataOffset, 4)) return false;
        item.hasFrameFlags = true;
        item.frameFlags = getU32Le(bytes.data() + record.controlDataOffset);
    } else if (item.windowClass == WC_MENU) {
        // A menu template begins with its own total size.
        if (!fits(bytes.size(), record.controlDataOffset, 4)) return false;
        const uint32_t size = getU32Le(bytes.data() + record.controlDataOffset);
        // The size counts its own 4 bytes, so anything below 4 is refused. The whole menu
        // template, size field included, is copied.
        if (size < 4 || !fits(bytes.size(), record.controlDataOffset, size)) return false;
        item.menuTemplate.assign(bytes.begin() + record.controlDataOffset,
                                 bytes.begin() + record.controlDataOffset + size);
    }
    return true;
}

}  // namespace

bool writeDialogHeader(std::span<uint8_t> buffer, const DialogTemplateHeader& header) {
    if (buffer.size() < DIALOG_HEADER_SIZE) return false;
    uint8_t* at = buffer.data();
    putU16Le(at + 0, header.totalSize);
    putU16Le(at + 2, header.type);
    putU16Le(at + 4, header.codePage);
    putU16Le(at + 6, header.firstItemOffset);
    putU16Le(at + 8, header.status);
    // The signed focus index is stored as its 16-bit pattern, so -1 becomes 0xFFFF;
    // readDialogHeader casts it back to -1.
    putU16Le(at + 10, uint16_t(header.focusItem));
    putU16Le(at + 12, header.presParamCount);
    return true;
}

bool writeDialogItem(std::span<uint8_t> buffer, size_t offset, const DialogItemRecord& item) {
    if (!fits(buffer.size(), offset, DIALOG_ITEM_SIZE)) return false;
    uint8_t* at = buffer.data() + offset;
    putU16Le(at + 0, item.status);
    putU16Le(at + 2, item.childCount);
    putU16Le(at + 4, item.classNameLength);
    putU16Le(at + 6, item.classNameOffset);
    putU16Le(at + 8, item.textLength);
    putU16Le(at + 10, item.textOffset);
    putU32Le(at + 12, item.style);
    putU16Le(at + 16, uint16_t(item.x));
    putU16Le(at + 18, uint16_t(item.y));
    putU16Le(at + 20, uint16_t(item.cx));
    putU16Le(at + 22, uint16_t(item.cy));
    putU16Le(at + 24, item.id);
    putU16Le(at + 26, item.presParamsOffset);
    putU16Le(at + 28, item.controlDataOffset);
    return true;
}

bool writePresParamBlock(std::span<uint8_t> buffer, size_t offset, uint32_t id,
                         std::span<const uint8_t> value) {
    // The block takes PRES_PARAM_BLOCK_OVERHEAD plus the value bytes. A 5-byte value needs 17
    // bytes, and its leading count is 13 because the count excludes itself.
    if (!fits(buffer.size(), offset, presParamBlockSize(value.size()))) return false;
    uint8_t* at = buffer.data() + offset;
    putU32Le(at + 0, uint32_t(8 + value.size()));
    putU32Le(at + 4, id);
    putU32Le(at + 8, uint32_t(value.size()));
    for (size_t i = 0; i < value.size(); ++i) at[PRES_PARAM_BLOCK_OVERHEAD + i] = value[i];
    return true;
}

bool readDialogHeader(std::span<const uint8_t> bytes, DialogTemplateHeader& header) {
    if (bytes.size() < DIALOG_HEADER_SIZE) return false;
    const uint8_t* at = bytes.data();
    header.totalSize = getU16Le(at + 0);
    header.type = getU16Le(at + 2);
    header.codePage = getU16Le(at + 4);
    header.firstItemOffset = getU16Le(at + 6);
    header.status = getU16Le(at + 8);
    header.focusItem = int16_t(getU16Le(at + 10));
    header.presParamCount = getU16Le(at + 12);
    return true;
}

bool readDialogItem(std::span<const uint8_t> bytes, size_t offset, DialogItemRecord& item) {
    if (!fits(bytes.size(), offset, DIALOG_ITEM_SIZE)) return false;
    const uint8_t* at = bytes.data() + offset;
    item.status = getU16Le(at + 0);
    item.childCount = getU16Le(at + 2);
    item.classNameLength = getU16Le(at + 4);
    item.classNameOffset = getU16Le(at + 6);
    item.textLength = getU16Le(at + 8);
    item.textOffset = getU16Le(at + 10);
    item.style = getU32Le(at + 12);
    item.x = int16_t(getU16Le(at + 16));
    item.y = int16_t(getU16Le(at + 18));
    item.cx = int16_t(getU16Le(at + 20));
    item.cy = int16_t(getU16Le(at + 22));
    item.id = getU16Le(at + 24);
    item.presParamsOffset = getU16Le(at + 26);
    item.controlDataOffset = getU16Le(at + 28);
    return true;
}

Status readDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate& out) {
    // Cleared first and filled only on success, so every failure return leaves `out` empty rather
    // than half read.
    out = DialogTemplate{};
    DialogTemplate result;
    if (!readDialogHeader(bytes, result.header)) {
        return Status::failure(EINVAL, "dialog template shorter than its header");
    }
    if (result.header.totalSize < DIALOG_HEADER_SIZE || result.header.totalSize > bytes.size()) {
        return Status::failure(EINVAL, "dialog template size does not match its buffer");
    }
    // Later offsets are checked against the declared total size, not the buffer, so trailing bytes
    // beyond the template are never read.
    const std::span<const uint8_t> body = bytes.first(result.header.totalSize);

    // The dialog is one item; each item read adds its children to those still to come.
    // An item's parent is the nearest earlier item that still expects children.
    std::vector<std::pair<int, uint16_t>> openParents;  // item index, children still expected
    size_t offset = result.header.firstItemOffset;
    // Pending starts at 1 for the dialog item. Each record consumes one and adds its children, and
    // the loop ends when none remain. A runaway count cannot loop forever, because the offset
    // grows by 30 each time until a read falls outside `body`.
    size_t pending = 1;
    while (pending > 0) {
        DialogItemRecord record;
        if (!readDialogItem(body, offset, record)) {
            return Status::failure(EINVAL, "dialog template item lies outside the template");
        }
        TemplateItem item;
        // The parent is taken before this item's own children are pushed. For a dialog with 2
        // children, the first having 1 child, the four items get parents -1, 0, 1 and 0.
        if (!openParents.empty()) {
            item.parentIndex = openParents.back().first;
            if (--openParents.back().second == 0) openParents.pop_back();
        }
        if (!resolveItem(body, record, item)) {
            return Status::failure(EINVAL, "dialog template item refers outside the template");
        }
        if (record.childCount > 0) openParents.emplace_back(int(result.items.size()), record.childCount);
        pending = pending - 1 + record.childCount;
        result.items.push_back(std::move(item));
        // Records are contiguous from firstItemOffset in depth-first order; the offsets stored in
        // a record point only at its strings and blocks.
        offset += DIALOG_ITEM_SIZE;
    }
    out = std::move(result);
    return Status::success();
}

std::string presParamText(const TemplateItem& item, uint32_t id) {
    // Only the first parameter with a matching id is used; later duplicates are ignored.
    for (const PresParam& param : item.presParams) {
        if (param.id != id) continue;
        std::string text;
        for (uint8_t byte : param.value) {
            // Stops at the first NUL; a value without one is taken whole.
            if (byte == 0) break;
            text.push_back(char(byte));
        }
        return text;
    }
    return {};
}

int markerNumber(const TemplateItem& item) {
    // At most 8 characters are parsed, so at most 8 digits are accumulated and the result stays
    // within int range.
    const std::string text = presParamText(item, PP_MARKER).substr(0, 8);
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    // Parsing skips blanks and takes one optional sign before the digits, then stops at the first
    // non-digit. For example, " -12x" gives -12, while "+" or an empty value gives 0.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
    return negative ? -value : value;
}

bool parseFontNameSize(const std::string& value, FontSpec& font) {
    const size_t dot = value.find('.');
    // The format needs at least one digit before the dot and at least one character after it, so
    // ".X" and "10." are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 >= value.size()) return false;
    int points = 0;
    for (size_t i = 0; i < dot; ++i) {
        // A further digit is refused once the value read so far exceeds 1000, which keeps the int
        // from overflowing. "2000.X" is accepted, but "20000.X" is refused.
        if (value[i] < '0' || value[i] > '9' || points > 1000) return false;
        points = points * 10 + (value[i] - '0');
    }
    // Refused when the point size is zero, as in "0.X". For "10.System Monospaced" the result is
    // 10 points and the face "System Monospaced".
    if (points == 0) return false;
    font.points = points;
    font.faceName = value.substr(dot + 1);
    return true;
}

}  // namespace qv
