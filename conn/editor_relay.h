// The editor relay: one editor session per MSG_EDIT_START or MSG_BROWSE_START. Each
// session has its own editor pipe and relay thread; the receiving thread writes the
// client's records into that session's load connection, and the relay thread sends every
// save of the editor back to the client and tells the client when the editor has ended.
// Save outcomes from the client reach the editor through its save-outcome socket.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "conn/editor_outcome_timer.h"
#include "conn/executor.h"
#include "conn/message_sink.h"
#include "platform/unique_fd.h"

namespace qv {

// How long a started editor may take to open its pipe before it counts as not started.
inline constexpr int EDITOR_CONNECT_WAIT_MS = 30000;
// How long one write of loading data may wait for the editor to take bytes.
inline constexpr int EDITOR_WRITE_WAIT_MS = 10000;
// SAVE_CLOSE follows SAVE_DONE after this long.
inline constexpr int SAVE_CLOSE_DELAY_MS = 1000;

struct EditorRelaySettings {
    pid_t processId = 0;             // qvconn's, for the pipe names
    std::string program = "qvedit";  // editorProgram() in the program
    // The connection's origin for titles (connectionOrigin); asked for per session.
    std::function<std::string()> origin;
    // Shows or hides the busy pointer; posts once, never retries.
    std::function<void(bool busy)> postBusy;
    // How long one write of loading data may wait for the editor to take bytes.
    int writeWaitMs = EDITOR_WRITE_WAIT_MS;
};

class EditorRelay : public EditingRelay {
public:
    EditorRelay(MessageSink& sink, std::atomic<int>& activeEditSessions, EditorRelaySettings settings);
    ~EditorRelay() override;  // stop()
    EditorRelay(const EditorRelay&) = delete;
    EditorRelay& operator=(const EditorRelay&) = delete;

    void startSession(const MessageHeader& header, std::vector<uint8_t> payload) override;
    void writeData(const MessageHeader& header, std::vector<uint8_t> payload) override;
    void saveResult(const MessageHeader& header) override;

    // Ends every relay thread without waiting for the editors, which run on as
    // independent programs (their later saves fail); later requests are refused.
    void stop();

private:
    struct Session;
    void runSession(const std::shared_ptr<Session>& session);
    bool openEditor(const std::shared_ptr<Session>& session);
    bool waitForLoadConnection(const std::shared_ptr<Session>& session);
    void relaySaves(Session& session);
    enum class SaveEnd { Relayed, Abandoned, EditorClosed, Stopped };
    SaveEnd relaySave(Session& session, int connection);
    SaveEnd abandonSave(Session& session, int connection, uint32_t saveNumber);
    void endLoad(Session& session);
    void finishSession(Session& session);
    void refuseStart(uint32_t cookie, bool edit);
    void postBusy(bool busy);
    std::shared_ptr<Session> findSession(uint32_t cookie);
    void joinFinished();

    MessageSink& sink_;
    std::atomic<int>& activeEditSessions_;
    const EditorRelaySettings settings_;
    UniqueFd stopSignal_;
    EditorOutcomeTimer outcomeTimer_;
    std::mutex lock_;  // guards the fields below
    bool stopped_ = false;
    std::map<uint32_t, std::shared_ptr<Session>> sessions_;  // sessions with an editor, by cookie
    std::vector<std::shared_ptr<Session>> threads_;          // every session whose thread is not joined
};

}  // namespace qv
