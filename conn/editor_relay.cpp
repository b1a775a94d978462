// Editor sessions: starting the editor on a private pipe, loading it, relaying its saves
// and their outcomes; see editor_relay.h.
#include "conn/editor_relay.h"

#include <condition_variable>
#include <csignal>
#include <deque>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>

#include "conn/editor_command_line.h"
#include "conn/editor_link.h"
#include "conn/editor_records.h"
#include "platform/named_pipe.h"
#include "platform/process.h"
#include "platform/save_outcome.h"
#include "platform/tone.h"
#include "shared/byte_order.h"
#include "shared/message_codes.h"

namespace qv {
namespace {

constexpr int WRITE_FAILED_TONE_HZ = 500;
constexpr int WRITE_FAILED_TONE_MS = 100;
constexpr int NO_EDITOR_TONE_HZ = 60;
constexpr int NO_EDITOR_TONE_MS = 200;
// An editor killed because it never opened its pipe is reaped within this bound.
constexpr int KILLED_EDITOR_REAP_MS = 5000;

std::string payloadText(const std::vector<uint8_t>& payload, uint32_t length) {
    std::string text;
    for (size_t at = 0; at < payload.size() && at < length && payload[at] != 0; ++at) text.push_back(char(payload[at]));
    return text;
}

// Reaps the editor now if it has ended, else whenever it ends, without waiting for it.
void reapEditor(pid_t pid) {
    if (pid <= 0 || waitChild(pid, 0) >= 0) return;
    ChildWatcher(pid, [](pid_t, int) {}).detach();
}

}  // namespace

struct EditorRelay::Session {
    uint32_t cookie = 0;
    EditorRecordFormat format;
    bool edit = false;
    std::string clientTitle;
    std::string pipeName;

    PipeServer pipe;
    pid_t pid = -1;
    UniqueFd editorEnd;
    EditorWatch watch;

    // Decided once by the relay thread: the editor has opened its pipe, or it failed.
    std::mutex startLock;
    std::condition_variable startChanged;
    bool startDecided = false;
    bool started = false;

    // The load connection; written by the receiving thread, ended by either thread.
    std::mutex loadLock;
    UniqueFd loadConnection;
    bool loading = false;
    bool recordWritten = false;
    // A record could not be written whole: the editor holds less than the client's file,
    // so nothing it saves may ever reach the client.
    std::atomic<bool> loadBroken{false};

    // Saves relayed (numbered from 1) and those whose outcome the client still owes.
    std::mutex saveLock;
    uint32_t savesRelayed = 0;
    std::deque<uint32_t> awaitingOutcome;

    std::atomic<bool> finished{false};
    std::thread thread;

    void decideStart(bool ok) {
        std::lock_guard<std::mutex> hold(startLock);
        startDecided = true;
        started = ok;
        startChanged.notify_all();
    }
    bool awaitStart() {
        std::unique_lock<std::mutex> hold(startLock);
        startChanged.wait(hold, [this] { return startDecided; });
        return started;
    }
};

EditorRelay::EditorRelay(MessageSink& sink, std::atomic<int>& activeEditSessions, EditorRelaySettings settings)
    : sink_(sink),
      activeEditSessions_(activeEditSessions),
      settings_(std::move(settings)),
      stopSignal_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EditorRelay::~EditorRelay() { stop(); }

void EditorRelay::stop() {
    std::vector<std::shared_ptr<Session>> running;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
        running.swap(threads_);
        sessions_.clear();
    }
    if (stopSignal_) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopSignal_.get(), &one, sizeof one);
    }
    for (const auto& session : running)
        if (session->thread.joinable()) session->thread.join();
    outcomeTimer_.stop();
}

void EditorRelay::postBusy(bool busy) {
    if (settings_.postBusy) settings_.postBusy(busy);
}

// The client learns at once that there is no editor, and the busy pointer goes off.
void EditorRelay::refuseStart(uint32_t cookie, bool edit) {
    sink_.send(makeEmptyMessage(MSG_EDIT_CLOSED, edit ? 1 : 0, cookie));
    postBusy(false);
}

void EditorRelay::startSession(const MessageHeader& header, std::vector<uint8_t> payload) {
    postBusy(true);
    auto session = std::make_shared<Session>();
    session->cookie = header.param32;
    session->format = recordFormatOf(header);
    session->clientTitle = payloadText(payload, header.length);
    session->edit = isEditTitle(session->clientTitle);
    session->pipeName = editorPipeName(settings_.processId, session->cookie);
    session->watch.stop = stopSignal_.get();

    const bool lengthRefused = session->format.fixed() && session->format.recordLength > MAX_FIXED_RECORD_LENGTH;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopped_ || !stopSignal_ || lengthRefused) {
            refuseStart(session->cookie, session->edit);
            return;
        }
        joinFinished();
        threads_.push_back(session);
        session->thread = std::thread([this, session] { runSession(session); });
    }
    if (!session->awaitStart()) refuseStart(session->cookie, session->edit);
}

// Joins the threads of sessions that have ended (lock_ held).
void EditorRelay::joinFinished() {
    for (auto at = threads_.begin(); at != threads_.end();) {
        if ((*at)->finished.load()) {
            (*at)->thread.join();
            at = threads_.erase(at);
        } else {
            ++at;
        }
    }
}

std::shared_ptr<EditorRelay::Session> EditorRelay::findSession(uint32_t cookie) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = sessions_.find(cookie);
    return found == sessions_.end() ? nullptr : found->second;
}

void EditorRelay::runSession(const std::shared_ptr<Session>& session) {
    ++activeEditSessions_;
    const bool opened = openEditor(session);
    // A session that never started is no longer counted when the client hears of it.
    if (!opened) --activeEditSessions_;
    session->decideStart(opened);
    if (opened) {
        relaySaves(*session);
        --activeEditSessions_;
    }
    session->finished = true;
}

// Creates the pipe, starts the editor and waits until it opens the pipe for loading;
// then the session is findable by its cookie. False when any step failed.
bool EditorRelay::openEditor(const std::shared_ptr<Session>& editing) {
    Session& session = *editing;
    if (!session.pipe.create(session.pipeName).ok()) return false;
    const std::string title = editorTitle(session.clientTitle, settings_.origin ? settings_.origin() : std::string());
    const std::string options = editorOptions(session.format.recordLength, session.format.ebcdic, session.edit);
    const SpawnResult spawned = spawnProgram(settings_.program, editorArguments(title, options, session.pipeName));
    if (!spawned.status.ok()) return false;
    session.pid = spawned.pid;
    session.editorEnd = processEndFd(session.pid);
    session.watch.editorEnd = session.editorEnd.get();
    if (!session.editorEnd || !waitForLoadConnection(editing)) {
        ::kill(session.pid, SIGKILL);
        if (waitChild(session.pid, KILLED_EDITOR_REAP_MS) < 0) reapEditor(session.pid);
        return false;
    }
    return true;
}

bool EditorRelay::waitForLoadConnection(const std::shared_ptr<Session>& session) {
    if (waitForEditor(session->pipe.listeningFd(), POLLIN, session->watch, EDITOR_CONNECT_WAIT_MS) !=
        WaitOutcome::Ready)
        return false;
    UniqueFd connection = session->pipe.waitForClient(nullptr, 0);
    if (!connection) return false;
    {
        std::lock_guard<std::mutex> hold(session->loadLock);
        session->loadConnection = std::move(connection);
        session->loading = true;
        session->recordWritten = false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (stopped_) return false;
    sessions_[session->cookie] = session;
    return true;
}

void EditorRelay::writeData(const MessageHeader& header, std::vector<uint8_t> payload) {
    const std::shared_ptr<Session> session = findSession(header.param32);
    if (!session) return;
    std::lock_guard<std::mutex> hold(session->loadLock);
    if (!session->loading) return;
    const int fd = session->loadConnection.get();
    std::vector<uint8_t> bytes;
    if (header.code == MSG_EDIT_DATA) {
        bytes = loadRecordBytes(session->format, header, payload);
        session->recordWritten = true;
    } else if (!session->recordWritten) {
        bytes = emptyRecordBytes(session->format);
    }
    if (!bytes.empty() && !writeToEditor(fd, bytes.data(), bytes.size(), session->watch, settings_.writeWaitMs)) {
        // The editor did not take the record (it stalled, or closed its end): the load
        // ends here, and the part it holds can never be saved over the client's file.
        tone(WRITE_FAILED_TONE_HZ, WRITE_FAILED_TONE_MS);
        session->loadBroken = true;
    } else if (header.code == MSG_EDIT_DATA) {
        return;
    }
    session->loadConnection.reset();
    session->loading = false;
    postBusy(false);
}

// Ends a load the client has not ended (the editor went first); the busy pointer goes
// off as at MSG_EDIT_END.
void EditorRelay::endLoad(Session& session) {
    std::lock_guard<std::mutex> hold(session.loadLock);
    if (!session.loading) return;
    session.loadConnection.reset();
    session.loading = false;
    postBusy(false);
}

// Each connection the editor opens after loading carries one save, or nothing when the
// editor closes for good. A save counts as whole only once the editor has opened the
// pipe again after it (the editor always does after a save); an editor that ends first
// may have been cut off, so its last save gets no MSG_SAVE_END.
void EditorRelay::relaySaves(Session& session) {
    bool saveAwaitsEnd = false;
    for (;;) {
        const WaitOutcome waited = waitForEditor(session.pipe.listeningFd(), POLLIN, session.watch, -1);
        if (waited == WaitOutcome::Stopped) return;
        if (waited != WaitOutcome::Ready) break;
        if (saveAwaitsEnd) {
            saveAwaitsEnd = false;
            {
                std::lock_guard<std::mutex> hold(session.saveLock);
                session.awaitingOutcome.push_back(session.savesRelayed);
            }
            sink_.send(saveBoundaryMessage(MSG_SAVE_END, session.cookie));
        }
        Status accepted;
        UniqueFd connection = session.pipe.waitForClient(&accepted, 0);
        if (!connection) {
            if (accepted.code == ETIMEDOUT) continue;
            break;
        }
        const SaveEnd end = relaySave(session, connection.get());
        if (end == SaveEnd::Stopped) return;
        if (end == SaveEnd::EditorClosed) break;
        saveAwaitsEnd = end == SaveEnd::Relayed;
    }
    finishSession(session);
}

// Relays one connection: MSG_SAVE_BEGIN, a MSG_SAVE_DATA per record, all as read.
EditorRelay::SaveEnd EditorRelay::relaySave(Session& session, int connection) {
    const EditorRecordFormat& format = session.format;
    const size_t firstSize = format.fixed() ? format.recordLength : LENGTH_PREFIX_SIZE;
    std::vector<uint8_t> buffer(firstSize);
    ReadOutcome read = readFromEditor(connection, buffer.data(), firstSize, session.watch);
    if (read.stopped) return SaveEnd::Stopped;
    if (read.count == 0) return SaveEnd::EditorClosed;
    const uint32_t saveNumber = ++session.savesRelayed;
    // A browse session stores nothing: what its editor writes anyway goes nowhere; nor
    // does the save of an editor that never received the whole file.
    if (!session.edit || session.loadBroken) return abandonSave(session, connection, saveNumber);
    sink_.send(saveBoundaryMessage(MSG_SAVE_BEGIN, session.cookie));

    if (format.fixed()) {
        while (read.count > 0) {
            buffer.resize(read.count);
            sink_.sendBulk(saveDataMessage(format, session.cookie, buffer));
            if (read.count < format.recordLength) return SaveEnd::Relayed;
            buffer.resize(format.recordLength);
            read = readFromEditor(connection, buffer.data(), buffer.size(), session.watch);
            if (read.stopped) return SaveEnd::Stopped;
        }
        return SaveEnd::Relayed;
    }
    while (read.count > 0) {
        if (read.count < LENGTH_PREFIX_SIZE) return abandonSave(session, connection, saveNumber);
        const uint32_t length = getU32Be(buffer.data());
        // Such a record could not travel on TCP/IP or APPC: the save is refused whole.
        if (length > MAX_SOCKET_PAYLOAD) return abandonSave(session, connection, saveNumber);
        std::vector<uint8_t> record(length);
        read = readFromEditor(connection, record.data(), length, session.watch);
        if (read.stopped) return SaveEnd::Stopped;
        if (read.count < length) return abandonSave(session, connection, saveNumber);
        sink_.sendBulk(saveDataMessage(format, session.cookie, std::move(record)));
        read = readFromEditor(connection, buffer.data(), LENGTH_PREFIX_SIZE, session.watch);
        if (read.stopped) return SaveEnd::Stopped;
    }
    return SaveEnd::Relayed;
}

// A save that cannot reach the client whole: the rest is read and dropped, the client
// gets no MSG_SAVE_END for it (it discards the part it has), and the editor is told
// at once that this save failed.
EditorRelay::SaveEnd EditorRelay::abandonSave(Session& session, int connection, uint32_t saveNumber) {
    if (!drainEditorConnection(connection, session.watch)) return SaveEnd::Stopped;
    sendSaveOutcome(session.pipeName, SAVE_FAILED, saveNumber);
    return SaveEnd::Abandoned;
}

// The editor has ended or closed its pipe for good: the client closes its file.
void EditorRelay::finishSession(Session& session) {
    endLoad(session);
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto found = sessions_.find(session.cookie);
        if (found != sessions_.end() && found->second.get() == &session) sessions_.erase(found);
    }
    session.pipe.close();
    sink_.send(makeEmptyMessage(MSG_EDIT_CLOSED, session.edit ? 1 : 0, session.cookie));
    reapEditor(session.pid);
}

void EditorRelay::saveResult(const MessageHeader& header) {
    const std::shared_ptr<Session> session = findSession(header.param32);
    uint32_t saveNumber = 0;
    if (session) {
        std::lock_guard<std::mutex> hold(session->saveLock);
        if (!session->awaitingOutcome.empty()) {
            saveNumber = session->awaitingOutcome.front();
            session->awaitingOutcome.pop_front();
        }
    }
    if (saveNumber == 0) {
        tone(NO_EDITOR_TONE_HZ, NO_EDITOR_TONE_MS);
        return;
    }
    const bool stored = header.code == MSG_SAVE_OK;
    if (!sendSaveOutcome(session->pipeName, stored ? SAVE_DONE : SAVE_FAILED, saveNumber).ok()) {
        tone(NO_EDITOR_TONE_HZ, NO_EDITOR_TONE_MS);
        return;
    }
    if (stored)
        outcomeTimer_.schedule(session->pipeName, SAVE_CLOSE, saveNumber, std::chrono::milliseconds(SAVE_CLOSE_DELAY_MS));
}

}  // namespace qv
