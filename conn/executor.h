// The command executor: runs on the receiving thread and turns each message from the
// client into work. Window work is posted to the window thread as window messages;
// dialog templates are built here; editing requests are echoed; the rest is dropped.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "conn/dialog_builder.h"
#include "conn/dialog_options.h"
#include "conn/message_sink.h"
#include "conn/window_messages.h"
#include "shared/message.h"

namespace qv {

// The editor relay: starts editor sessions and feeds them. Set by the program once the
// relay exists; without one, editing data is discarded as when no editor pipe is open.
class EditingRelay {
public:
    virtual ~EditingRelay() = default;
    // MSG_EDIT_START or MSG_BROWSE_START: returns once the editor has started or failed.
    virtual void startSession(const MessageHeader& header, std::vector<uint8_t> payload) = 0;
    // MSG_EDIT_DATA or MSG_EDIT_END: written to the open editor pipe, if any.
    virtual void writeData(const MessageHeader& header, std::vector<uint8_t> payload) = 0;
    // MSG_SAVE_OK or MSG_SAVE_FAILED: passed to the editor session of the file cookie.
    virtual void saveResult(const MessageHeader& header) = 0;
};

class Executor {
public:
    Executor(WindowPoster& window, MessageSink& sink, const DialogOptions& options);

    // Executes one message. The payload (the received `length` bytes and their spare
    // NUL, or empty) moves in: it is dropped, posted on, or sent back.
    void executeMessage(const MessageHeader& header, std::vector<uint8_t> payload);
    void executeMessage(Message message) { executeMessage(message.header, std::move(message.payload)); }

    void setEditingRelay(EditingRelay* relay) { relay_ = relay; }

    // The number of editor relay threads running; raised and lowered by the relay.
    std::atomic<int>& activeEditSessions() { return activeEditSessions_; }

    // The template under construction, for inspection.
    const DialogTemplateBuilder& dialogBuilder() const { return builder_; }

private:
    void selectItems(const MessageHeader& header, const std::vector<uint8_t>& payload);
    void showDialog(const MessageHeader& header);
    void postMessageBox(const std::vector<uint8_t>& payload);

    WindowPoster& window_;
    MessageSink& sink_;
    const DialogOptions& options_;
    EditingRelay* relay_ = nullptr;
    DialogTemplateBuilder builder_;
    std::atomic<int> activeEditSessions_{0};
};

}  // namespace qv
