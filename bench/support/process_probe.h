// What the benchmarks read off running processes: the system-wide monotonic clock (the
// same in every process, so times taken in different processes can be compared), peak
// and present memory from /proc, and the small report file of "name value" lines through
// which a process of the benchmark (the editor mode) hands its figures back.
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

// The memory a process holds now, from /proc/<pid>/smaps_rollup, in KiB: resident
// (RSS), its proportional share of pages shared with other processes (PSS), and the
// pages only it maps (USS, private clean and dirty). All -1 when it cannot be read.
struct MemoryUse {
    long residentKiB = -1;
    long proportionalKiB = -1;
    long privateKiB = -1;
};
MemoryUse memoryOf(pid_t pid);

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
