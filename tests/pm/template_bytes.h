// Test helper: writes small dialog templates with the window layer's writers, laid out
// as the connection program lays them out (items from 14, data from 2000).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pm/dialog_template.h"

namespace qvtest {

struct ControlSpec {
    ControlSpec(uint16_t windowClass, uint32_t style, uint16_t id, std::string text, int16_t x, int16_t y, int16_t cx,
                int16_t cy, uint32_t presParamId = 0, std::string presParamValue = {},
                std::vector<uint8_t> controlData = {})
        : windowClass(windowClass), style(style), id(id), text(std::move(text)), x(x), y(y), cx(cx), cy(cy),
          presParamId(presParamId), presParamValue(std::move(presParamValue)), controlData(std::move(controlData)) {}
    uint16_t windowClass;
    uint32_t style;
    uint16_t id;
    std::string text;
    int16_t x, y, cx, cy;
    uint32_t presParamId;  // 0: none
    std::string presParamValue;
    std::vector<uint8_t> controlData;  // a menu template
};

class TemplateBytes {
public:
    TemplateBytes(const std::string& title, uint16_t dialogId, int16_t cx, int16_t cy, uint32_t frameFlags);
    void add(const ControlSpec& control);
    // Sets the dialog's own presentation parameter (the menu marker).
    void setDialogMarker(uint16_t menuId);
    std::vector<uint8_t> bytes() const;

private:
    uint16_t placeData(const std::vector<uint8_t>& piece);
    uint16_t placeText(const std::string& text);
    uint16_t placePresParam(uint32_t id, const std::string& value);
    void writeItem(size_t index, const qv::DialogItemRecord& record);

    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(5600, 0);
    size_t nextData_ = 2000;
    qv::DialogItemRecord dialog_;
    size_t itemCount_ = 0;
};

// Menu template bytes of one level of text items with ids from `firstId`, and
// optionally one item with a submenu of `subTexts`.
std::vector<uint8_t> menuBytes(const std::vector<std::string>& texts, uint16_t firstId,
                               const std::string& subTitle = {}, const std::vector<std::string>& subTexts = {});

}  // namespace qvtest
