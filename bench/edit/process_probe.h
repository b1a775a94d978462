// What the benchmark reads off running processes: the system-wide monotonic clock (the
// same in every process, so times taken in different processes can be compared), peak
// resident memory from /proc, and the small report file of "name value" lines through
// which the editor-mode process hands its figures back.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

namespace qv::bench {

// CLOCK_MONOTONIC in nanoseconds.
int64_t monotonicNs();

// VmHWM of process `pid` in KiB, or -1 when it cannot be read (the process is gone).
long peakResidentKiB(pid_t pid);

// The executable of process `pid` (readlink of /proc/<pid>/exe), empty when unknown.
std::string executableOf(pid_t pid);

using Figures = std::map<std::string, int64_t>;

// Writes the figures whole: under another name, then renamed over `path`, so a reader
// never sees half a report.
bool writeFigures(const std::string& path, const Figures& figures);
// The figures of the file; empty when it is missing. Lines that are not "name number"
// are skipped.
Figures readFigures(const std::string& path);

}  // namespace qv::bench
