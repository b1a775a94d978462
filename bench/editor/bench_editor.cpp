// Times the editor core on large files: load and save in CR-LF, LF, fixed 80 and 4-byte
// header form, the peak memory of the loaded document, and reaching a line far from
// the window in a 10,000,000-line document. Baselines from the same run: a plain
// sequential read, a plain line split with memchr, and a plain sequential write.
// Usage: bench_editor [size in MiB, default 256] [scratch directory, default $TMPDIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/document_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long statusKiB(const char* key) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::strncmp(line, key, std::strlen(key)) == 0) value = std::atol(line + std::strlen(key));
    std::fclose(status);
    return value;
}

// Starts a new peak-memory measurement (VmHWM falls back to the current VmRSS).
void resetPeakMemory() {
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

std::string generate(const qv::RecordFormat& format, size_t size) {
    std::mt19937 random(1);
    std::string file;
    file.reserve(size + 200);
    while (file.size() < size) {
        const size_t length = format.fixed ? 80 : random() % 106;  // about 4.8 million lines of CR-LF
        if (format.delimiter == qv::Delimiter::Header && !format.fixed)
            for (int shift = 24; shift >= 0; shift -= 8) file += char(length >> shift);
        for (size_t i = 0; i < length; ++i) file += char('!' + random() % 90);
        if (!format.fixed && format.delimiter == qv::Delimiter::CrLf) file += "\r\n";
        if (!format.fixed && format.delimiter == qv::Delimiter::Lf) file += '\n';
    }
    return file;
}

void writeWhole(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
        if (n <= 0) break;
        done += size_t(n);
    }
    if (sync) ::fsync(fd);
    ::close(fd);
}

double plainRead(const std::string& path) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += size_t(n);
    ::close(fd);
    const double seconds = secondsSince(start);
    if (total == 0) std::printf("read nothing\n");
    return seconds;
}

double plainLineSplit(const std::string& path, size_t& lines) {
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(1 << 20);
    size_t carried = 0;
    lines = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data() + carried, buffer.size() - carried)) > 0;) {
        const char* at = buffer.data();
        const char* end = buffer.data() + carried + size_t(n);
        while (const void* found = std::memchr(at, '\n', size_t(end - at))) {
            at = static_cast<const char*>(found) + 1;
            ++lines;
        }
        carried = size_t(end - at);
        std::memmove(buffer.data(), at, carried);
    }
    ::close(fd);
    return secondsSince(start);
}

struct Form {
    const char* name;
    qv::RecordFormat format;
};

// The best of a few runs: the machine is shared, so single runs are noisy.
constexpr int RUNS = 3;

template <class Run>
double best(Run&& run) {
    double fastest = 1e9;
    for (int i = 0; i < RUNS; ++i) fastest = std::min(fastest, run());
    return fastest;
}

void benchForm(const Form& form, const std::string& dir, size_t size, double& crLfSplit) {
    const std::string path = dir + "/bench-" + std::to_string(::getpid()) + ".dat";
    const std::string bytes = generate(form.format, size);
    writeWhole(path, bytes, false);
    plainRead(path);  // warms the page cache so that every figure reads from memory
    const double readSeconds = best([&] { return plainRead(path); });
    size_t splitLines = 0;
    const double splitSeconds = best([&] { return plainLineSplit(path, splitLines); });
    if (crLfSplit == 0) crLfSplit = splitSeconds;

    long peakKiB = 0;
    size_t lines = 0;
    bool loaded = true;
    bool saved = true;
    double saveSeconds = 1e9;
    const double loadSeconds = best([&] {
        const long rssBefore = statusKiB("VmRSS:");
        resetPeakMemory();
        auto document = std::make_unique<qv::Document>(qv::poolSizeForName(path));
        document->fileName = path;
        document->format = form.format;
        qv::ViewState view;
        const auto start = Clock::now();
        loaded = loaded && qv::loadFile(*document, view).result == qv::LoadResult::Loaded;
        const double seconds = secondsSince(start);
        peakKiB = std::max(peakKiB, statusKiB("VmHWM:") - rssBefore);
        lines = document->lineCount();
        const auto saveStart = Clock::now();
        saved = saved && qv::saveFile(*document).ok();
        saveSeconds = std::min(saveSeconds, secondsSince(saveStart));
        return seconds;
    });
    const bool same = plainRead(path) > 0 && std::filesystem::file_size(path) == bytes.size();
    const double writeSeconds = best([&] {
        const auto start = Clock::now();
        writeWhole(path + ".plain", bytes, true);
        return secondsSince(start);
    });
    std::filesystem::remove(path + ".plain");
    std::filesystem::remove(path);

    const double mib = double(size) / (1 << 20);
    std::printf("%-9s %4.0f MiB %8zu lines | read %.3f s, memchr split %.3f s | load %.3f s = %.2fx CR-LF split %s\n",
                form.name, mib, lines, readSeconds, splitSeconds, loadSeconds, loadSeconds / crLfSplit,
                loaded ? "" : "(LOAD FAILED)");
    std::printf("%-9s peak memory %.0f MiB = %.2fx file | save %.3f s = %.2fx plain write+fsync (%.3f s) %s\n", "",
                double(peakKiB) / 1024, double(peakKiB) * 1024 / double(size), saveSeconds,
                saveSeconds / writeSeconds, writeSeconds, saved && same ? "" : "(SAVE FAILED)");
}

void benchLookup() {
    constexpr uint32_t LINES = 10'000'000;
    qv::Document document;
    qv::ViewState view;
    qv::RecordAppender appender(document, view);
    char text[32];
    for (uint32_t i = 1; i <= LINES; ++i) {
        const int length = std::snprintf(text, sizeof text, "line %u", i);
        appender.append(reinterpret_cast<const uint8_t*>(text), uint32_t(length));
    }
    appender.finish();
    auto start = Clock::now();
    const qv::Line& middle = qv::lineByNumber(document, 5'000'000);
    const double reach = secondsSince(start);
    const bool right = std::string(reinterpret_cast<const char*>(middle.text), middle.length) == "line 5000000";
    std::mt19937 random(3);
    std::vector<double> lookups;
    for (int i = 0; i < 10000; ++i) {
        start = Clock::now();
        const qv::Line& line = qv::lineByNumber(document, 1 + random() % LINES);
        lookups.push_back(secondsSince(start));
        if (line.length == 0) std::printf("empty line\n");
    }
    std::sort(lookups.begin(), lookups.end());
    const double median = lookups[lookups.size() / 2];
    const double worst = lookups.back();
    // An insertion or removal renumbers the blocks after it: the cost of a line edit.
    double editTotal = 0;
    double editWorst = 0;
    for (int i = 0; i < 1000; ++i) {
        start = Clock::now();
        if (i % 2 == 0) document.lines.insertEmpty(10 + random() % 1000, 1);
        else document.lines.erase(10 + random() % 1000, 1);
        const double seconds = secondsSince(start);
        editTotal += seconds;
        editWorst = std::max(editWorst, seconds);
    }
    std::printf("lookup     10,000,000 lines: line 5,000,000 in %.1f us (%s); 10,000 random: median %.2f us, worst %.1f us; "
                "line insert/erase near the top mean %.1f us, worst %.1f us\n",
                reach * 1e6, right ? "right line" : "WRONG LINE", median * 1e6, worst * 1e6, editTotal / 1000 * 1e6, editWorst * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 256;
    if (mebibytes < 1) {
        std::fprintf(stderr, "usage: bench_editor [size in MiB, at least 1; default 256] [scratch directory]\n");
        return 2;
    }
    const size_t size = size_t(mebibytes) << 20;
    const std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    const Form forms[] = {
        {"CR-LF", qv::RecordFormat{}},
        {"LF", qv::RecordFormat{0, false, qv::Delimiter::Lf, false}},
        {"fixed 80", qv::RecordFormat{80, true, qv::Delimiter::CrLf, false}},
        {"header 4", qv::RecordFormat{4, false, qv::Delimiter::Header, false}},
    };
    double crLfSplit = 0;
    if (std::getenv("QV_BENCH_LOOKUP_ONLY") == nullptr)
        for (const Form& form : forms) benchForm(form, dir, size, crLfSplit);
    benchLookup();
    std::printf("goals: load within 4x split, save within 3x write, peak under 2.2x file, any line under 10 ms\n");
    return 0;
}
