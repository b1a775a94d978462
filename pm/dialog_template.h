// The in-memory dialog template: its byte layout (header, 30-byte item records,
// presentation parameter blocks), the class numbers and style bits, writers for the
// builder and a bounds-checked reader that turns a whole template into records. No Qt.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace qv {

// Layout sizes. All fields are little-endian.
inline constexpr size_t DIALOG_HEADER_SIZE = 14;
inline constexpr size_t DIALOG_ITEM_SIZE = 30;
inline constexpr uint16_t TEMPLATE_NO_OFFSET = 0xFFFF;  // no presentation parameters / control data
inline constexpr uint16_t TEMPLATE_CODE_PAGE = 437;

// Window class numbers (class-name length 0, class given as a number).
inline constexpr uint16_t WC_FRAME = 1;
inline constexpr uint16_t WC_COMBOBOX = 2;
inline constexpr uint16_t WC_BUTTON = 3;
inline constexpr uint16_t WC_MENU = 4;
inline constexpr uint16_t WC_STATIC = 5;
inline constexpr uint16_t WC_ENTRYFIELD = 6;
inline constexpr uint16_t WC_LISTBOX = 7;
inline constexpr uint16_t WC_MLE = 10;

// Window style bits common to every class.
inline constexpr uint32_t WS_VISIBLE = 0x80000000;
inline constexpr uint32_t WS_DISABLED = 0x40000000;
inline constexpr uint32_t WS_SAVEBITS = 0x04000000;
inline constexpr uint32_t WS_TABSTOP = 0x00020000;

// Frame (dialog) style bits.
inline constexpr uint32_t FS_ICON = 0x0001;
inline constexpr uint32_t FS_ACCELTABLE = 0x0002;
inline constexpr uint32_t FS_TASKLIST = 0x0008;
inline constexpr uint32_t FS_DLGBORDER = 0x0080;

// Frame creation flags, the 32-bit control data of a frame item.
inline constexpr uint32_t FCF_TITLEBAR = 0x0001;
inline constexpr uint32_t FCF_SYSMENU = 0x0002;
inline constexpr uint32_t FCF_MENU = 0x0004;
inline constexpr uint32_t FCF_MINBUTTON = 0x0010;

// Combination box, button, menu, static, entry field, list box and multi-line edit styles.
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x0004;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_CHECKBOX = 0x0001;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x0002;
inline constexpr uint32_t BS_RADIOBUTTON = 0x0003;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 0x0004;
inline constexpr uint32_t BS_3STATE = 0x0005;
inline constexpr uint32_t BS_AUTO3STATE = 0x0006;
inline constexpr uint32_t BS_PRIMARYSTYLES = 0x000F;  // mask of the button kind
inline constexpr uint32_t MS_ACTIONBAR = 0x0001;
inline constexpr uint32_t SS_TEXT = 0x0001;
inline constexpr uint32_t DT_TEXTATTRS = 0x0040;  // static text drawn with its own text attributes
inline constexpr uint32_t ES_AUTOSCROLL = 0x0004;
inline constexpr uint32_t ES_MARGIN = 0x0008;
inline constexpr uint32_t ES_READONLY = 0x0020;
inline constexpr uint32_t ES_AUTOSIZE = 0x0200;
inline constexpr uint32_t LS_MULTIPLESEL = 0x0001;
inline constexpr uint32_t MLS_BORDER = 0x0002;
inline constexpr uint32_t MLS_VSCROLL = 0x0004;
inline constexpr uint32_t MLS_HSCROLL = 0x0008;
inline constexpr uint32_t MLS_READONLY = 0x0010;

// Presentation parameter ids: font name and size ("10.System Monospaced"), and the
// first application-defined id, used as a marker holding a decimal number.
inline constexpr uint32_t PP_FONTNAMESIZE = 15;
inline constexpr uint32_t PP_MARKER = 0x8000;
inline constexpr size_t PRES_PARAM_BLOCK_OVERHEAD = 12;  // byte count, id, value length

// The 14-byte header at offset 0.
struct DialogTemplateHeader {
    uint16_t totalSize = 0;
    uint16_t type = 0;
    uint16_t codePage = TEMPLATE_CODE_PAGE;
    uint16_t firstItemOffset = DIALOG_HEADER_SIZE;
    uint16_t status = 1;
    int16_t focusItem = -1;
    uint16_t presParamCount = 0;
};

// One 30-byte item record exactly as stored.
struct DialogItemRecord {
    uint16_t status = 0;
    uint16_t childCount = 0;
    uint16_t classNameLength = 0;  // 0: classNameOffset holds a class number
    uint16_t classNameOffset = 0;  // offset of the class name, or the class number
    uint16_t textLength = 0;
    uint16_t textOffset = 0;
    uint32_t style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    uint16_t id = 0;
    uint16_t presParamsOffset = TEMPLATE_NO_OFFSET;
    uint16_t controlDataOffset = TEMPLATE_NO_OFFSET;
};

// One presentation parameter: its id and its value bytes as stored.
struct PresParam {
    uint32_t id = 0;
    std::vector<uint8_t> value;
};

// An item read back from a template, its references resolved.
struct TemplateItem {
    int parentIndex = -1;        // index of the enclosing item in DialogTemplate::items; -1 for the dialog
    uint16_t windowClass = 0;    // class number; 0 when the class is given by name
    std::string className;       // the class name when given by name
    uint16_t childCount = 0;
    uint32_t style = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t cx = 0;
    int16_t cy = 0;
    uint16_t id = 0;
    std::string text;
    std::vector<PresParam> presParams;
    bool hasFrameFlags = false;  // a frame item with control data
    uint32_t frameFlags = 0;
    std::vector<uint8_t> menuTemplate;  // a menu item's control data (its menu template), else empty
};

struct DialogTemplate {
    DialogTemplateHeader header;
    std::vector<TemplateItem> items;  // depth-first, the dialog first
};

// Writers: each checks that the record fits in `buffer` at `offset` and returns false,
// writing nothing, when it does not.
bool writeDialogHeader(std::span<uint8_t> buffer, const DialogTemplateHeader& header);
bool writeDialogItem(std::span<uint8_t> buffer, size_t offset, const DialogItemRecord& item);
// One presentation parameter block holding one parameter: byte count, id, value length, value.
bool writePresParamBlock(std::span<uint8_t> buffer, size_t offset, uint32_t id,
                         std::span<const uint8_t> value);
inline size_t presParamBlockSize(size_t valueLength) { return PRES_PARAM_BLOCK_OVERHEAD + valueLength; }

// Field-by-field readers of one header or item record; false when it lies outside `bytes`.
bool readDialogHeader(std::span<const uint8_t> bytes, DialogTemplateHeader& header);
bool readDialogItem(std::span<const uint8_t> bytes, size_t offset, DialogItemRecord& item);

// Reads a whole template: the header, then items from the first-item offset, as many as
// the child counts say (depth first), with texts, presentation parameters and control
// data. Every offset and length is checked against the template's size; a template
// that points outside it is refused with a failure Status and `out` is left empty.
Status readDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate& out);

// The value of a presentation parameter of `item` as text up to its first NUL; empty
// when the item has no such parameter.
std::string presParamText(const TemplateItem& item, uint32_t id);
// The marker parameter read as a decimal number (at most its first 8 bytes, as the
// dialog reads it); 0 when there is none or it holds no number.
int markerNumber(const TemplateItem& item);

// A font parameter "<points>.<face name>" split into its parts; false when malformed.
struct FontSpec {
    int points = 0;
    std::string faceName;
};
bool parseFontNameSize(const std::string& value, FontSpec& font);

}  // namespace qv
