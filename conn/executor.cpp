// Dispatching client messages: window work is posted, templates are built, editing
// requests are echoed, everything else is dropped with its payload.
#include "conn/executor.h"

#include <algorithm>
#include <string>

#include "conn/decimal_text.h"
#include "pm/message_box_style.h"
#include "shared/message_codes.h"
#include "shared/payload_fields.h"

namespace qv {
namespace {

// The payload up to its first NUL.
std::string payloadText(const std::vector<uint8_t>& payload) {
    std::string text;
    for (uint8_t byte : payload) {
        if (byte == 0) break;
        text.push_back(char(byte));
    }
    return text;
}

// The payload's text, cut at its first NUL, as the buffer of a posted message; the
// payload's own storage moves on with it.
std::vector<uint8_t> textOf(std::vector<uint8_t> payload) {
    size_t length = 0;
    while (length < payload.size() && payload[length] != 0) ++length;
    payload.resize(length);
    return payload;
}

WindowMessage post(uint32_t number, uint32_t param1, uint32_t param2) {
    WindowMessage message;
    message.number = number;
    message.param1 = param1;
    message.param2 = param2;
    return message;
}

}  // namespace

Executor::Executor(WindowPoster& window, MessageSink& sink, const DialogOptions& options)
    : window_(window), sink_(sink), options_(options) {}

void Executor::executeMessage(const MessageHeader& header, std::vector<uint8_t> payload) {
    const bool hasPayload = header.length > 0 && !payload.empty();
    const uint32_t address = controlAddress(header.param16, uint16_t(header.param32));
    switch (header.code) {
    case MSG_OPEN:
        if (hasPayload) {
            WindowMessage message = post(UM_SET_TITLE, 0, header.param16);
            message.buffer1 = textOf(std::move(payload));
            window_.postToWindow(std::move(message));
        }
        break;
    case MSG_CLOSE:
        window_.postToWindow(post(UM_CLOSE_REQUEST, 0, 0));
        break;
    case MSG_CTL_CLEAR:
        window_.postToWindow(post(UM_CTL_CLEAR, address, 0));
        break;
    case MSG_CTL_SET:
    case MSG_CTL_ENABLE:
        if (hasPayload) {
            WindowMessage message = post(header.code == MSG_CTL_SET ? UM_CTL_SET : UM_CTL_ENABLE, address, 0);
            message.buffer2 = textOf(std::move(payload));
            window_.postToWindow(std::move(message));
        }
        break;
    case MSG_CTL_SELECT:
        if (hasPayload) selectItems(header, payload);
        break;
    case MSG_DLG_BEGIN:
        builder_.begin();
        break;
    case MSG_DLG_ITEM:
        builder_.addItem(payload.data(), payload.size(), options_.constrain.load());
        break;
    case MSG_DLG_SHOW:
        showDialog(header);
        break;
    case MSG_MENU_ADD:
        if (hasPayload) {
            MenuItemRecord record;
            record.commandId = header.param16;
            WindowMessage message = post(UM_MENU_ADD, 0, 0);
            message.buffer1 = encodeMenuItemRecord(record);
            message.buffer2 = textOf(std::move(payload));
            window_.postToWindow(std::move(message));
        }
        break;
    case MSG_MENU_DROP:
        window_.postToWindow(post(UM_MENU_DROP, header.param16, 0));
        break;
    case MSG_BUSY_ON:
    case MSG_BUSY_OFF:
        window_.postToWindow(post(UM_BUSY, header.code == MSG_BUSY_ON ? 1 : 0, 0));
        break;
    case MSG_MSGBOX:
        postMessageBox(payload);
        break;
    case MSG_EDIT_REQUEST:
        sendText(sink_, MSG_EDIT_REQUEST, 0, payloadText(payload), MSG_EDIT_START);
        break;
    case MSG_BROWSE_REQUEST:
        sendText(sink_, MSG_BROWSE_REQUEST, 0, payloadText(payload), MSG_BROWSE_START);
        break;
    case MSG_EDIT_START:
    case MSG_BROWSE_START:
        if (relay_ != nullptr) relay_->startSession(header, std::move(payload));
        break;
    case MSG_EDIT_DATA:
    case MSG_EDIT_END:
        if (relay_ != nullptr) relay_->writeData(header, std::move(payload));
        break;
    case MSG_SAVE_OK:
    case MSG_SAVE_FAILED:
        if (relay_ != nullptr) relay_->saveResult(header);
        break;
    default:
        break;  // unassigned codes, MSG_EVENT and codes only qvconn sends: dropped
    }
}

// Each number of the list (separated by runs of spaces) selects one item, counted from 1.
void Executor::selectItems(const MessageHeader& header, const std::vector<uint8_t>& payload) {
    const std::string text = payloadText(payload);
    const uint32_t address = controlAddress(header.param16, uint16_t(header.param32));
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) break;
        const size_t end = text.find(' ', at);
        const std::string piece = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const uint32_t index = uint32_t(int64_t(readDecimal(piece)) - 1) & 0xFFFF;
        window_.postToWindow(post(UM_CTL_SELECT, address, index));
        at = end == std::string::npos ? text.size() : end;
    }
}

// The text, 0xEF, the button keyword; a missing keyword gives an OK button.
void Executor::postMessageBox(const std::vector<uint8_t>& payload) {
    std::vector<std::string> fields = splitFields(payload.data(), payload.size());
    fields.resize(std::max<size_t>(fields.size(), 2));
    WindowMessage message = post(UM_MSGBOX, 0, messageBoxStyle(fields[0], fields[1]));
    message.buffer1 = textBuffer(fields[0]);
    window_.postToWindow(std::move(message));
}

// A dialog without MSG_DLG_BEGIN has nothing to show; a refused one goes to the window
// thread without template, which reports "ERROR" in turn with the other dialog events.
void Executor::showDialog(const MessageHeader& header) {
    if (!builder_.building()) return;
    FinishedDialog dialog = builder_.finish();
    WindowMessage message = post(UM_SHOW_DIALOG, dialog.dialogId, header.param16);
    message.buffer1 = std::move(dialog.templateBytes);
    window_.postToWindow(std::move(message));
}

}  // namespace qv
