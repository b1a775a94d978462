// The benchmark's editor mode: started by qvconn in qvedit's place with qvedit's command
// line, it loads the editor pipe with the editor core, saves once, waits for that save's
// outcome, closes, and writes its timestamps and peak memory to the report file.
#pragma once
#include <string>
#include <vector>

namespace qv::bench {

// Names the report file of the editor-mode process.
inline constexpr char REPORT_VARIABLE[] = "QV_BENCH_EDIT_REPORT";
// How long the editor waits for the outcome of its save.
inline constexpr int SAVE_OUTCOME_WAIT_MS = 120000;

// Figures in the report (times in CLOCK_MONOTONIC nanoseconds, memory in KiB).
inline constexpr char FIGURE_PID[] = "editor_pid";
inline constexpr char FIGURE_PARENT[] = "parent_pid";
inline constexpr char FIGURE_STARTED[] = "started_ns";
inline constexpr char FIGURE_LOAD_START[] = "load_start_ns";
inline constexpr char FIGURE_LOAD_END[] = "load_end_ns";
inline constexpr char FIGURE_LOAD_RESULT[] = "load_result";  // LoadResult as a number
inline constexpr char FIGURE_LINES[] = "lines";
inline constexpr char FIGURE_SAVE_START[] = "save_start_ns";
inline constexpr char FIGURE_SAVE_END[] = "save_end_ns";     // the outcome arrived
inline constexpr char FIGURE_SAVE_RESULT[] = "save_result";  // SaveResult as a number
inline constexpr char FIGURE_OUTCOME[] = "outcome";          // SAVE_DONE, SAVE_FAILED, 0 = none in time
inline constexpr char FIGURE_EDITOR_PEAK[] = "editor_peak_kib";
inline constexpr char FIGURE_PARENT_PEAK[] = "parent_peak_kib";  // qvconn's, just before the editor closes

// Runs the editor mode on qvedit's argument words; returns the exit code.
int runEditorMode(const std::vector<std::string>& words);

}  // namespace qv::bench
