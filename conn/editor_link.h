// Waiting, reading and writing on the editor pipe while watching the editor process and
// the relay's stop signal, so that no wait outlives the editor or the program's end.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv {

// What every wait watches besides its descriptor: the descriptor that becomes readable
// when the editor process ends (-1: none) and the relay's stop signal.
struct EditorWatch {
    int editorEnd = -1;
    int stop = -1;
};

enum class WaitOutcome { Ready, EditorEnded, Stopped, TimedOut, Failed };

// Waits until `fd` is ready for `events` (POLLIN or POLLOUT), at most `timeoutMs`
// (negative: no limit). A stop request wins over a ready descriptor, which wins over the
// editor's end, so that what an ended editor left behind is still taken.
WaitOutcome waitForEditor(int fd, short events, const EditorWatch& watch, int timeoutMs);

struct ReadOutcome {
    size_t count = 0;      // bytes read
    bool stopped = false;  // the relay is stopping
};

// Reads until `size` bytes are in or the connection ends (end of data, a read error, or
// the editor ended); short reads are completed.
ReadOutcome readFromEditor(int fd, uint8_t* bytes, size_t size, const EditorWatch& watch);

// Reads and drops everything up to the end of the connection; false when stopped.
bool drainEditorConnection(int fd, const EditorWatch& watch);

// Writes all bytes, waiting at most `timeoutMs` for room each time; false when a write
// failed, the room did not come, the editor ended or the relay stops.
bool writeToEditor(int fd, const uint8_t* bytes, size_t size, const EditorWatch& watch, int timeoutMs);

}  // namespace qv
