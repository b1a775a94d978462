// Clock, memory and report files of the benchmarks; see process_probe.h.
#include "process_probe.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qv::bench {

// Reads what a process shows through the monotonic clock and /proc, and writes and reads the "name
// value" report files. A /proc file that cannot be opened gives no lines, so its reader returns -1
// fields or an empty string. A report goes to a ".part" file that is then renamed over the path.
int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened to 64 bits before the multiply; 2 s and 5 ns give 2000000005.
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = "VmHWM:";
    for (std::string line; std::getline(status, line);) {
        // rfind at 0 tests the prefix; atol skips the spaces, so "VmHWM:   10240 kB" gives 10240.
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    }
    return -1;
}

MemoryUse memoryOf(pid_t pid) {
    MemoryUse use;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    long privateClean = -1;
    long privateDirty = -1;
    for (std::string line; std::getline(rollup, line);) {
        std::istringstream words(line);
        std::string key;
        long kib = -1;
        if (!(words >> key >> kib)) continue;
        if (key == "Rss:") use.residentKiB = kib;
        if (key == "Pss:") use.proportionalKiB = kib;
        if (key == "Private_Clean:") privateClean = kib;
        if (key == "Private_Dirty:") privateDirty = kib;
    }
    // USS is set only when both private lines were found, never as half a sum.
    if (privateClean >= 0 && privateDirty >= 0) use.privateKiB = privateClean + privateDirty;
    return use;
}

std::string executableOf(pid_t pid) {
    std::string path(4096, '\0');
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path.data(), path.size());
    if (n <= 0) return {};
    path.resize(size_t(n));
    return path;
}

bool writeFigures(const std::string& path, const Figures& figures) {
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        for (const auto& [name, value] : figures) out << name << ' ' << value << '\n';
        if (!out.flush()) return false;
    }
    // The block has closed the stream before the rename.
    return std::rename(part.c_str(), path.c_str()) == 0;
}

Figures readFigures(const std::string& path) {
    Figures figures;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        int64_t value = 0;
        // A name that occurs twice keeps its last value.
        if (words >> name >> value) figures[name] = value;
    }
    return figures;
}

}  // namespace qv::bench
