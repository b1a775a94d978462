// The dialog builder: turns the item definitions of MSG_DLG_ITEM, as they arrive, into
// an in-memory dialog template of fixed size (header, 30-byte items from offset 14,
// texts and parameters from offset 2000). A dialog that does not fit is refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

inline constexpr size_t DIALOG_TEMPLATE_SIZE = 5600;
inline constexpr size_t DIALOG_DATA_START = 2000;
// Item 66 would reach the data area.
inline constexpr size_t DIALOG_MAX_ITEMS = 66;
// The font of lists and edit boxes, as a font presentation parameter value.
inline constexpr char LIST_FONT[] = "10.System Monospaced";
// An item definition has nine fields: children, TYPE, id, DATA, X, Y, W, H, STATUS.
inline constexpr size_t ITEM_DEFINITION_FIELDS = 9;

// A dialog ready to be shown, or the news that it was refused.
struct FinishedDialog {
    std::vector<uint8_t> templateBytes;  // DIALOG_TEMPLATE_SIZE bytes; empty when refused
    uint16_t dialogId = 0;               // the id of the first item (0 when there is none)
    std::string refusal;                 // why the dialog was refused, for diagnostics
};

class DialogTemplateBuilder {
public:
    // Starts a new template; one never shown is abandoned.
    void begin();

    // Appends one item from a MSG_DLG_ITEM payload. Ignored without a template under
    // construction or with fewer than nine fields. `constrain` is the live option: a
    // dialog built with it has no minimize button.
    void addItem(const uint8_t* payload, size_t size, bool constrain);

    // True while a template is under construction (from begin() to finish()).
    bool building() const { return building_; }

    // Hands the template over and ends its construction. Refused when an item did not
    // fit, had an unknown TYPE, was a DIALOG after the first item (a dialog inside a
    // dialog), or the child counts need more items than arrived.
    FinishedDialog finish();

    // The cursors, for inspection.
    size_t itemCount() const { return itemCount_; }
    size_t nextDataOffset() const { return nextData_; }
    const std::vector<uint8_t>& bytes() const { return buffer_; }

private:
    bool addItemFields(const std::vector<std::string>& fields, bool constrain);
    bool placeText(const std::string& text, uint16_t& length, uint16_t& offset);
    bool placeBytes(const uint8_t* data, size_t size, uint16_t& offset);
    bool placePresParam(uint32_t id, const std::string& value, uint16_t& offset);
    bool placeMenu(const std::string& definition, uint16_t menuId, uint16_t& controlData, uint16_t& textOffset);
    void refuse(std::string why);

    std::vector<uint8_t> buffer_;
    bool building_ = false;
    std::string refusal_;
    size_t itemCount_ = 0;
    size_t nextData_ = DIALOG_DATA_START;
};

// The first even offset strictly greater than `end` (the offset just past a piece).
inline size_t nextEvenOffset(size_t end) { return (end + 2) & ~size_t(1); }

}  // namespace qv
