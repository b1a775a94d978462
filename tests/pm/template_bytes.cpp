// Test helper: small dialog templates and menu templates written byte for byte.
#include "template_bytes.h"

#include <cstring>

#include "pm/menu_template.h"
#include "shared/byte_order.h"

namespace qvtest {

using namespace qv;

// Builds item 0, the frame, in dialog_. It is written into the buffer only by bytes(), because
// add() keeps changing its childCount.
TemplateBytes::TemplateBytes(const std::string& title, uint16_t dialogId, int16_t cx, int16_t cy,
                             uint32_t frameFlags) {
    DialogTemplateHeader header;
    // totalSize is the size of the whole fixed buffer (5600), not the bytes actually used.
    header.totalSize = uint16_t(buffer_.size());
    writeDialogHeader(buffer_, header);
    dialog_.classNameOffset = WC_FRAME;
    dialog_.style = WS_VISIBLE | WS_SAVEBITS | FS_DLGBORDER | FS_TASKLIST | FS_ACCELTABLE | FS_ICON;
    dialog_.id = dialogId;
    dialog_.cx = cx;
    dialog_.cy = cy;
    // The frame flags become 4 little-endian bytes, the frame's control data, at the first data
    // offset.
    std::vector<uint8_t> flags(4);
    putU32Le(flags.data(), frameFlags);
    dialog_.controlDataOffset = uint16_t(nextData_);
    std::memcpy(buffer_.data() + nextData_, flags.data(), 4);
    // Advanced by exactly 4 without placeData's padding, so the title follows immediately.
    nextData_ += 4;
    // The text length excludes the NUL that placeText appends.
    dialog_.textLength = uint16_t(title.size());
    dialog_.textOffset = placeText(title);
    // Index 0 is reserved for the frame record, so controls start at index 1.
    itemCount_ = 1;
}

uint16_t TemplateBytes::placeData(const std::vector<uint8_t>& piece) {
    const size_t at = nextData_;
    std::memcpy(buffer_.data() + at, piece.data(), piece.size());
    const size_t end = at + piece.size();
    // The next piece starts at an even offset with at least one byte of gap. A piece ending at
    // 2010 moves on to 2012, and one ending at 2009 moves on to 2010.
    nextData_ = end + (end % 2 == 0 ? 2 : 1);
    // The offset is cut to 16 bits, as the record fields hold it.
    return uint16_t(at);
}

uint16_t TemplateBytes::placeText(const std::string& text) {
    std::vector<uint8_t> piece(text.begin(), text.end());
    piece.push_back(0);
    return placeData(piece);
}

// The block is sized for the value plus its NUL and written at offset 0 of the block; the whole
// block is then placed like any other data.
uint16_t TemplateBytes::placePresParam(uint32_t id, const std::string& value) {
    std::vector<uint8_t> block(presParamBlockSize(value.size() + 1));
    std::vector<uint8_t> valueBytes(value.begin(), value.end());
    valueBytes.push_back(0);
    writePresParamBlock(block, 0, id, valueBytes);
    return placeData(block);
}

void TemplateBytes::writeItem(size_t index, const DialogItemRecord& record) {
    // Item records sit back to back after the header, at DIALOG_HEADER_SIZE + index ×
    // DIALOG_ITEM_SIZE.
    writeDialogItem(buffer_, DIALOG_HEADER_SIZE + index * DIALOG_ITEM_SIZE, record);
}

void TemplateBytes::add(const ControlSpec& control) {
    DialogItemRecord record;
    record.classNameOffset = control.windowClass;
    record.style = control.style;
    record.id = control.id;
    record.x = control.x;
    record.y = control.y;
    record.cx = control.cx;
    record.cy = control.cy;
    record.textLength = uint16_t(control.text.size());
    record.textOffset = placeText(control.text);
    // When there are no presentation parameters or no control data, the record keeps its default
    // offsets.
    if (control.presParamId != 0) record.presParamsOffset = placePresParam(control.presParamId, control.presParamValue);
    if (!control.controlData.empty()) record.controlDataOffset = placeData(control.controlData);
    writeItem(itemCount_++, record);
    // childCount counts only the controls, not the frame record at index 0.
    dialog_.childCount = uint16_t(itemCount_ - 1);
}

void TemplateBytes::setDialogMarker(uint16_t menuId) {
    // The dialog's marker is the menu id written as decimal text under PP_MARKER.
    dialog_.presParamsOffset = placePresParam(PP_MARKER, std::to_string(menuId));
}

// Works on a copy, so bytes() can be called repeatedly and reflects every add made before the
// call.
std::vector<uint8_t> TemplateBytes::bytes() const {
    std::vector<uint8_t> out = buffer_;
    writeDialogItem(out, DIALOG_HEADER_SIZE, dialog_);
    return out;
}

namespace {

// Menu item layout: a style word, a zero word, an id word, then the text and its NUL.
void appendItem(std::vector<uint8_t>& out, uint16_t style, uint16_t id, const std::string& text) {
    uint8_t fixed[MENU_ITEM_FIXED_SIZE];
    putU16Le(fixed, style);
    putU16Le(fixed + 2, 0);
    putU16Le(fixed + 4, id);
    out.insert(out.end(), fixed, fixed + MENU_ITEM_FIXED_SIZE);
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// A level of plain text items. Its size field is written after the items, so it covers them all.
std::vector<uint8_t> level(const std::vector<std::pair<std::string, uint16_t>>& items) {
    std::vector<uint8_t> out(MENU_HEADER_SIZE);
    putU16Le(out.data() + 4, MENU_CODE_PAGE);
    putU16Le(out.data() + 6, MENU_TEMPLATE_VERSION);
    putU16Le(out.data() + 8, uint16_t(items.size()));
    for (const auto& [text, id] : items) appendItem(out, MIS_TEXT, id, text);
    putU32Le(out.data(), uint32_t(out.size()));
    return out;
}

}  // namespace

// Ids run on from firstId across the plain items, then the submenu item, then its items.
// ({"~File","Edit"}, 1, "~More", {"Sub1","Sub&2"}) gives 1, 2, 3 for More, then 4 and 5.
std::vector<uint8_t> menuBytes(const std::vector<std::string>& texts, uint16_t firstId, const std::string& subTitle,
                               const std::vector<std::string>& subTexts) {
    std::vector<std::pair<std::string, uint16_t>> items;
    uint16_t id = firstId;
    for (const std::string& text : texts) items.emplace_back(text, id++);
    std::vector<uint8_t> out = level(items);
    // With no subtitle, the plain level is the whole template.
    if (subTitle.empty()) return out;
    // This item is appended after level() wrote the count and size, so both are rewritten below.
    appendItem(out, MIS_TEXT | MIS_SUBMENU, id++, subTitle);
    std::vector<std::pair<std::string, uint16_t>> subItems;
    for (const std::string& text : subTexts) subItems.emplace_back(text, id++);
    const std::vector<uint8_t> sub = level(subItems);
    out.insert(out.end(), sub.begin(), sub.end());
    // One more item than the plain texts: the submenu item.
    putU16Le(out.data() + 8, uint16_t(texts.size() + 1));
    putU32Le(out.data(), uint32_t(out.size()));
    return out;
}

}  // namespace qvtest
