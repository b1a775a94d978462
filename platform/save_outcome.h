// Save outcomes in pipe mode. The editor serves a socket at the mapped path of
// "\SEM32" + the pipe name for as long as it edits that pipe; the connection program
// finds the editor there and tells it how the client took a save by writing window
// message numbers: SAVE_DONE, SAVE_FAILED, SAVE_CLOSE (shared/message_codes.h).
//
// Layout: each outcome is 8 bytes: the message number, then the number of the save it
// answers, both unsigned 32-bit, most significant byte first. Saves are numbered from 1
// in the order in which they travel on one editor pipe (the connection program counts
// the saves it relays, the editor the saves it sends), so an outcome that arrives late
// is never credited to a later save. One connection may carry several outcomes, and
// ends when the writer closes it. Numbers other than the three are ignored. No socket
// at the name means "editor not found".
//
// The receiver offers a poll call and a listening thread with a plain callback; the
// window posts what it receives to itself.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/named_pipe.h"

namespace qv {

// "\SEM32" immediately followed by the pipe name.
std::string semaphoreName(const std::string& pipeName);

using SaveOutcomeHandler = std::function<void(uint32_t message, uint32_t saveNumber)>;

class SaveOutcomeListener {
public:
    SaveOutcomeListener() = default;
    ~SaveOutcomeListener();  // stops the thread and removes the name
    SaveOutcomeListener(const SaveOutcomeListener&) = delete;
    SaveOutcomeListener& operator=(const SaveOutcomeListener&) = delete;

    // Serves "\SEM32" + pipeName. Fails when another editor already serves it.
    Status open(const std::string& pipeName);
    // Waits at most timeoutMs for a connection and hands each save outcome it carries
    // to `handler`. Returns how many were delivered.
    int receive(const SaveOutcomeHandler& handler, int timeoutMs);
    // Runs receive() on a thread of its own until stop(); `handler` runs on that thread.
    void start(SaveOutcomeHandler handler);
    void stop();
    void close();

private:
    PipeServer server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

// The connection program's half: writes one outcome of save `saveNumber` to the editor
// serving pipeName. Fails (PIPE_NOT_FOUND) when no editor serves it.
Status sendSaveOutcome(const std::string& pipeName, uint32_t message, uint32_t saveNumber);

}  // namespace qv
