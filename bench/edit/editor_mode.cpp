// The editor mode of the editing benchmark; see editor_mode.h.
#include "editor_mode.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "editor/command_line.h"
#include "editor/document_io.h"
#include "platform/save_outcome.h"
#include "process_probe.h"
#include "shared/message_codes.h"

namespace qv::bench {
namespace {

// The outcome of save 1, as the listener thread hands it over.
struct FirstSaveOutcome {
    std::mutex lock;
    std::condition_variable arrived;
    // Zero means no outcome yet; `await` returns it unchanged on timeout.
    uint32_t message = 0;

    // Called on the listener's thread; saves other than 1 and codes other than SAVE_DONE or
    // SAVE_FAILED are dropped, and the first kept outcome is never overwritten by a later one.
    void take(uint32_t outcome, uint32_t saveNumber) {
        if (saveNumber != 1 || (outcome != SAVE_DONE && outcome != SAVE_FAILED)) return;
        std::lock_guard<std::mutex> hold(lock);
        if (message == 0) message = outcome;
        arrived.notify_all();
    }
    uint32_t await(int timeoutMs) {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate covers an outcome that arrived before this wait began, and spurious
        // wake-ups.
        arrived.wait_for(hold, std::chrono::milliseconds(timeoutMs), [this] { return message != 0; });
        return message;
    }
};

}  // namespace

int runEditorMode(const std::vector<std::string>& words) {
    Figures figures;
    figures[FIGURE_STARTED] = monotonicNs();
    figures[FIGURE_PID] = getpid();
    figures[FIGURE_PARENT] = getppid();
    const char* reportPath = std::getenv(REPORT_VARIABLE);
    if (reportPath == nullptr) {
        std::fprintf(stderr, "editor mode: %s is not set\n", REPORT_VARIABLE);
        return 2;
    }
    // The pids go out at once, so that the benchmark can end this process if it hangs.
    writeFigures(reportPath, figures);

    const CommandLine commandLine = parseCommandLine(words);
    if (!commandLine.ok() || !commandLine.pipeMode) {
        std::fprintf(stderr, "editor mode: not a pipe-mode command line: %s\n", commandLine.error.c_str());
        return 2;
    }
    // The pool size is chosen from the file name given on the pipe-mode command line.
    auto document = std::make_unique<Document>(poolSizeForName(*commandLine.fileName));
    applyCommandLine(commandLine, *document);

    FirstSaveOutcome outcome;
    // Declared after `outcome`, so it is destroyed first and the callback never refers to a
    // destroyed outcome.
    SaveOutcomeListener listener;
    const Status served = listener.open(*commandLine.fileName);
    if (!served.ok()) {
        std::fprintf(stderr, "editor mode: save outcomes cannot arrive: %s\n", served.message.c_str());
        return 2;
    }
    // Started before the save, so an outcome sent while saveDocument runs finds the handler in
    // place.
    listener.start([&outcome](uint32_t message, uint32_t saveNumber) { outcome.take(message, saveNumber); });

    ViewState view;
    figures[FIGURE_LOAD_START] = monotonicNs();
    // The load timing covers loadDocument alone, not parsing or the listener's start.
    const LoadReport loaded = loadDocument(*document, view);
    figures[FIGURE_LOAD_END] = monotonicNs();
    figures[FIGURE_LOAD_RESULT] = int64_t(loaded.result);
    figures[FIGURE_LINES] = document->lineCount();

    // A partial load must never be saved over the client's whole file.
    if (loaded.result == LoadResult::Loaded) {
        figures[FIGURE_SAVE_START] = monotonicNs();
        const SaveReport saved = saveDocument(*document);
        figures[FIGURE_SAVE_RESULT] = int64_t(saved.result);
        // An outcome is awaited only when saveDocument reports success; otherwise 0 is recorded,
        // which the benchmark shows as none.
        figures[FIGURE_OUTCOME] = saved.ok() ? outcome.await(SAVE_OUTCOME_WAIT_MS) : 0;
        figures[FIGURE_SAVE_END] = monotonicNs();
    }
    figures[FIGURE_EDITOR_PEAK] = peakResidentKiB(getpid());
    // The parent is the process that started this one.
    figures[FIGURE_PARENT_PEAK] = peakResidentKiB(getppid());
    // Written again, now with the load, save and memory figures added to the pids.
    writeFigures(reportPath, figures);

    listener.close();
    closeDocument(*document);
    // Any load result other than Loaded gives exit code 1, whether or not the save happened.
    return loaded.result == LoadResult::Loaded ? 0 : 1;
}

}  // namespace qv::bench
