// Building the dialog template item by item, every write checked against the buffer.
#include "conn/dialog_builder.h"

#include <cstring>
#include <span>

#include "conn/decimal_text.h"
#include "conn/menu_definition.h"
#include "pm/dialog_template.h"
#include "shared/byte_order.h"
#include "shared/message_codes.h"
#include "shared/payload_fields.h"

namespace qv {
namespace {

// One row of the kind table: keyword, window class, style bits added to the visible bit.
struct ItemKind {
    const char* keyword;
    uint16_t windowClass;
    uint32_t style;
    bool listFont;  // carries the font presentation parameter
};

constexpr ItemKind ITEM_KINDS[] = {
    {"DIALOG", WC_FRAME, WS_SAVEBITS | FS_DLGBORDER | FS_TASKLIST | FS_ACCELTABLE | FS_ICON, false},
    {"COMBOBOX", WC_COMBOBOX, CBS_DROPDOWNLIST | WS_TABSTOP, true},
    {"BUTTON", WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, false},
    {"RADIOBUTTON", WC_BUTTON, BS_AUTORADIOBUTTON | WS_TABSTOP, false},
    {"CHECKBOX", WC_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, false},
    {"MENU", WC_MENU, MS_ACTIONBAR, false},
    {"LABEL", WC_STATIC, SS_TEXT | DT_TEXTATTRS, false},
    {"FIELD", WC_ENTRYFIELD, ES_AUTOSCROLL | ES_MARGIN | ES_AUTOSIZE | WS_TABSTOP, false},
    {"LISTBOX", WC_LISTBOX, WS_TABSTOP, true},
    {"MLISTBOX", WC_LISTBOX, LS_MULTIPLESEL | WS_TABSTOP, true},
    {"EDITBOX", WC_MLE, MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | WS_TABSTOP, true},
};

const ItemKind* findKind(const std::string& keyword) {
    for (const ItemKind& kind : ITEM_KINDS) {
        if (keyword == kind.keyword) return &kind;
    }
    return nullptr;
}

// The menu bar's height in dialog units: it spans the top of the dialog.
constexpr int16_t MENU_BAR_HEIGHT = 10;
constexpr size_t ITEM_ZERO_OFFSET = DIALOG_HEADER_SIZE;

size_t itemOffset(size_t index) { return DIALOG_HEADER_SIZE + DIALOG_ITEM_SIZE * index; }

}  // namespace

void DialogTemplateBuilder::begin() {
    buffer_.assign(DIALOG_TEMPLATE_SIZE, 0);
    DialogTemplateHeader header;
    header.totalSize = uint16_t(DIALOG_TEMPLATE_SIZE);
    writeDialogHeader(buffer_, header);
    building_ = true;
    refusal_.clear();
    itemCount_ = 0;
    nextData_ = DIALOG_DATA_START;
}

void DialogTemplateBuilder::refuse(std::string why) {
    if (refusal_.empty()) refusal_ = std::move(why);
}

void DialogTemplateBuilder::addItem(const uint8_t* payload, size_t size, bool constrain) {
    if (!building_ || !refusal_.empty()) return;
    const std::vector<std::string> fields = splitFields(payload, size);
    if (fields.size() < ITEM_DEFINITION_FIELDS) return;
    if (itemCount_ >= DIALOG_MAX_ITEMS) {
        refuse("more than 66 items");
        return;
    }
    if (addItemFields(fields, constrain)) ++itemCount_;
}

bool DialogTemplateBuilder::addItemFields(const std::vector<std::string>& fields, bool constrain) {
    DialogItemRecord item;
    item.childCount = readDecimal16(fields[0]);
    item.style = WS_VISIBLE;

    const std::string& type = fields[1];
    const ItemKind* kind = findKind(type);
    if (kind == nullptr) {
        refuse("unknown item type \"" + type + "\"");
        return false;
    }
    // One template is one frame: a dialog defined inside another (a sub-dialog sent as
    // part of its owner's definition) refuses the whole definition, which the client
    // hears as "ERROR"; it can show the sub-dialog on its own with its owner named.
    if (kind->windowClass == WC_FRAME && itemCount_ > 0) {
        refuse("a DIALOG item inside a dialog's definition");
        return false;
    }
    item.classNameOffset = kind->windowClass;
    item.style |= kind->style;
    if (kind->windowClass == WC_FRAME) {
        uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU;
        if (!constrain) flags |= FCF_MINBUTTON;
        if (nextData_ + 4 > buffer_.size()) {
            refuse("dialog data beyond the template");
            return false;
        }
        putU32Le(buffer_.data() + nextData_, flags);
        item.controlDataOffset = uint16_t(nextData_);
        nextData_ += 4;
    }
    if (kind->listFont && !placePresParam(PP_FONTNAMESIZE, LIST_FONT, item.presParamsOffset)) return false;

    item.id = readDecimal16(fields[2]);

    if (kind->windowClass == WC_MENU) {
        if (!placeMenu(fields[3], item.id, item.controlDataOffset, item.textOffset)) return false;
        if (item.controlDataOffset != TEMPLATE_NO_OFFSET && itemCount_ > 0) {
            DialogItemRecord dialog;
            readDialogItem(buffer_, ITEM_ZERO_OFFSET, dialog);
            item.x = 0;
            item.y = int16_t(dialog.cy - MENU_BAR_HEIGHT);
            item.cx = dialog.cx;
            item.cy = MENU_BAR_HEIGHT;
        }
    } else {
        if (!placeText(fields[3], item.textLength, item.textOffset)) return false;
        item.x = int16_t(readDecimal16(fields[4]));
        item.y = int16_t(readDecimal16(fields[5]));
        item.cx = int16_t(readDecimal16(fields[6]));
        item.cy = int16_t(readDecimal16(fields[7]));
    }

    const std::string& status = fields[8];
    if (status == "DISABLED") {
        if (kind->windowClass == WC_ENTRYFIELD) {
            item.style |= ES_READONLY;
        } else if (kind->windowClass == WC_MLE) {
            item.style |= MLS_READONLY;
        } else {
            item.style |= WS_DISABLED;
        }
    } else if (status == "CHECKED") {
        if (!placePresParam(PP_MARKER, std::to_string(item.id), item.presParamsOffset)) return false;
    }

    writeDialogItem(buffer_, itemOffset(itemCount_), item);
    return true;
}

// A text with its NUL; an empty one (or one whose first byte is the empty mark) is a
// NUL alone with 4 bytes kept for it.
bool DialogTemplateBuilder::placeText(const std::string& text, uint16_t& length, uint16_t& offset) {
    if (text.empty() || uint8_t(text[0]) == EMPTY_MARK) {
        if (nextData_ + 1 > buffer_.size()) {
            refuse("dialog data beyond the template");
            return false;
        }
        buffer_[nextData_] = 0;
        length = 0;
        offset = uint16_t(nextData_);
        nextData_ += 4;
        return true;
    }
    length = uint16_t(text.size());
    return placeBytes(reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1, offset);
}

// Copies a piece to the next free offset and moves the offset to the first even one
// past it.
bool DialogTemplateBuilder::placeBytes(const uint8_t* data, size_t size, uint16_t& offset) {
    if (nextData_ > buffer_.size() || size > buffer_.size() - nextData_) {
        refuse("dialog data beyond the template");
        return false;
    }
    std::memcpy(buffer_.data() + nextData_, data, size);
    offset = uint16_t(nextData_);
    nextData_ = nextEvenOffset(nextData_ + size);
    return true;
}

bool DialogTemplateBuilder::placePresParam(uint32_t id, const std::string& value, uint16_t& offset) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(value.c_str()), value.size() + 1);
    if (!writePresParamBlock(buffer_, nextData_, id, bytes)) {
        refuse("dialog data beyond the template");
        return false;
    }
    offset = uint16_t(nextData_);
    nextData_ = nextEvenOffset(nextData_ + presParamBlockSize(bytes.size()));
    return true;
}

// A menu item: its definition becomes a menu template as control data, the dialog gains
// a menu bar and a marker naming the menu, so that menu choices are reported under the
// menu's id. A definition that cannot be parsed leaves the item without menu data.
bool DialogTemplateBuilder::placeMenu(const std::string& definition, uint16_t menuId, uint16_t& controlData,
                              uint16_t& textOffset) {
    const MenuParse menu = parseMenuDefinitionWithDump(definition);
    if (!menu.ok()) return true;
    if (!placeBytes(menu.menuTemplate.data(), menu.menuTemplate.size(), controlData)) return false;
    if (nextData_ + 4 > buffer_.size()) {
        refuse("dialog data beyond the template");
        return false;
    }
    textOffset = uint16_t(nextData_);
    nextData_ += 4;
    if (itemCount_ == 0) return true;
    DialogItemRecord dialog;
    readDialogItem(buffer_, ITEM_ZERO_OFFSET, dialog);
    if (dialog.controlDataOffset != TEMPLATE_NO_OFFSET && dialog.classNameOffset == WC_FRAME) {
        uint8_t* flags = buffer_.data() + dialog.controlDataOffset;
        putU32Le(flags, getU32Le(flags) | FCF_MENU);
    }
    if (!placePresParam(PP_MARKER, std::to_string(menuId), dialog.presParamsOffset)) return false;
    writeDialogItem(buffer_, ITEM_ZERO_OFFSET, dialog);
    return true;
}

FinishedDialog DialogTemplateBuilder::finish() {
    FinishedDialog done;
    if (!building_) {
        done.refusal = "no dialog under construction";
        return done;
    }
    building_ = false;
    DialogItemRecord first;
    if (itemCount_ > 0 && readDialogItem(buffer_, ITEM_ZERO_OFFSET, first)) done.dialogId = first.id;
    if (itemCount_ == 0) refuse("a dialog without items");
    if (refusal_.empty() && first.classNameOffset != WC_FRAME) refuse("the first item is not a DIALOG");
    // Every item read from the template must have arrived: the child counts, taken
    // depth first from the dialog, may not ask for more items than were written.
    size_t expected = 1;
    for (size_t i = 0; i < itemCount_ && expected > 0 && refusal_.empty(); ++i) {
        DialogItemRecord item;
        readDialogItem(buffer_, itemOffset(i), item);
        expected = expected - 1 + item.childCount;
    }
    if (refusal_.empty() && expected > 0) refuse("the child counts name more items than arrived");
    if (refusal_.empty()) {
        done.templateBytes = std::move(buffer_);
    } else {
        done.refusal = refusal_;
    }
    buffer_.clear();
    return done;
}

}  // namespace qv
