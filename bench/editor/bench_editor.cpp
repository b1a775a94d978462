// Times the editor core on large files: load and save in CR-LF, LF, fixed 80 and 4-byte
// header form, the peak memory of the loaded document, reaching any line of it and
// typing into line 2,000,000, and reaching a line far from the window in a
// 10,000,000-line document. Baselines from the same run: a plain sequential read, a
// plain line split with memchr (of the CR-LF file, measured again beside every form),
// a plain sequential write with fsync, and vim opening the same file in ex mode and
// quitting, when vim is installed.
// Usage: bench_editor [size in MiB, default 256] [scratch directory, default $TMPDIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "editor/document_file.h"
#include "editor/edit_buffer.h"

// posix_spawnp below passes this on, so vim inherits the benchmark's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Scans the whole status file and keeps the value of the last line that starts with `key`. atol
// skips the spaces after the key and stops at " kB". Returns -1 when the file cannot be opened or
// no line matches.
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
    // If clear_refs cannot be opened, nothing is reset and VmHWM keeps the process's lifetime
    // peak.
    if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

// The fixed seed gives every run the same bytes for a given form. The loop stops once `size` is
// reached, so the file can overshoot by one record (at most 105 bytes plus a delimiter or a 4-byte
// header), which the extra 200 reserved bytes cover.
std::string generate(const qv::RecordFormat& format, size_t size) {
    std::mt19937 random(1);
    std::string file;
    file.reserve(size + 200);
    while (file.size() < size) {
        // Records of length 0 are possible, so files have empty lines.
        const size_t length = format.fixed ? 80 : random() % 106;  // about 4.8 million lines of CR-LF
        if (format.delimiter == qv::Delimiter::Header && !format.fixed)
            for (int shift = 24; shift >= 0; shift -= 8) file += char(length >> shift);
        for (size_t i = 0; i < length; ++i) file += char('!' + random() % 90);
        if (!format.fixed && format.delimiter == qv::Delimiter::CrLf) file += "\r\n";
        if (!format.fixed && format.delimiter == qv::Delimiter::Lf) file += '\n';
    }
    return file;
}

// Writes in chunks of at most 1 MiB, looping on short writes, and stops without a report on an
// error or a zero-byte write.
void writeWhole(const std::string& path, const std::string& bytes, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
        if (n <= 0) break;
        done += size_t(n);
    }
    // Only the plain-write baseline syncs, so it includes reaching the disk as a save does; the
    // generated test files are not synced.
    if (sync) ::fsync(fd);
    ::close(fd);
}

// Times the open, the reads in 1 MiB chunks and the close; prints a note when nothing was read, as
// for a missing file.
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

// Counts '\n' bytes with memchr. The bytes after the last newline of each chunk are moved to the
// front, and the next read appends after them. For example, a chunk ending "ab\ncd" counts one
// line and carries 2 bytes. A last line without a newline is not counted.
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

// The 1e9 start means the first run's time always replaces it.
template <class Run>
double best(Run&& run) {
    double fastest = 1e9;
    for (int i = 0; i < RUNS; ++i) fastest = std::min(fastest, run());
    return fastest;
}

// Wall time and peak memory of `vim -es` reading the file and quitting (no vimrc, no
// viminfo, no swap file); false when vim cannot be run.
bool timeVim(const std::string& path, double& seconds, long& peakKiB) {
    const char* arguments[] = {"vim", "-es", "-u", "NONE", "-i", "NONE", "-n", "-c", "q!", path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin, stdout and stderr all go to /dev/null, so vim reads no keys from a terminal and
    // prints nothing.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = -1;
    // posix_spawnp searches PATH. Whether a missing vim shows up as a nonzero result here or as a
    // failing child exit status, the function returns false.
    const int failed = posix_spawnp(&child, "vim", &actions, nullptr, const_cast<char**>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    struct rusage usage {};
    // wait4 also returns the child's resource use; on Linux ru_maxrss is in kilobytes. The time
    // covers spawn to exit.
    if (wait4(child, &status, 0, &usage) != child) return false;
    seconds = secondsSince(start);
    peakKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What one run of the editor core did with one file.
struct CoreRun {
    // The 1e9 defaults let a minimum over runs start from a fresh CoreRun without the defaults
    // ever winning.
    double loadSeconds = 1e9;
    double saveSeconds = 1e9;
    long peakKiB = 0;
    double worstLookupSeconds = 0;
    double typingSeconds = 0;
    size_t lines = 0;
    bool loaded = false;
    bool saved = false;
};

constexpr uint32_t TYPED_LINE = 2'000'000;

// Peak memory is VmHWM after the load minus VmRSS before it, so it counts the document's growth
// rather than the process's total. For example, 10,000 KiB before and 290,000 KiB peak give
// 280,000 KiB.
CoreRun runCore(const Form& form, const std::string& path) {
    CoreRun run;
    const long rssBefore = statusKiB("VmRSS:");
    resetPeakMemory();
    auto document = std::make_unique<qv::Document>(qv::poolSizeForName(path));
    document->fileName = path;
    document->format = form.format;
    qv::ViewState view;
    auto start = Clock::now();
    run.loaded = qv::loadFile(*document, view).result == qv::LoadResult::Loaded;
    run.loadSeconds = secondsSince(start);
    // Read right after the load, before save, look-ups and typing can raise the peak.
    run.peakKiB = statusKiB("VmHWM:") - rssBefore;
    run.lines = document->lineCount();
    start = Clock::now();
    // The save writes over `path` itself; benchForm later checks that the file still equals the
    // generated bytes.
    run.saved = qv::saveFile(*document).ok();
    run.saveSeconds = secondsSince(start);

    // Any line: the slowest of 10,000 look-ups of random lines.
    std::mt19937 random(3);
    uint64_t bytesSeen = 0;
    for (int i = 0; i < 10000; ++i) {
        start = Clock::now();
        // The seed is fixed, so each run and each form look up the same sequence of line numbers,
        // from 1 to lineCount.
        const qv::Line line = qv::lineByNumber(*document, 1 + random() % document->lineCount());
        run.worstLookupSeconds = std::max(run.worstLookupSeconds, secondsSince(start));
        bytesSeen += line.length;
    }
    if (bytesSeen == 0) std::printf("every line looked up was empty\n");
    // One character typed at the start of line 2,000,000, as the window does it: the
    // cursor lands there (the edit buffer takes the line), the byte goes in, the buffer
    // is stored back into the line.
    start = Clock::now();
    qv::EditBuffer buffer;
    qv::loadEditBuffer(buffer, *document, TYPED_LINE);
    qv::putByte(buffer, 1, 'x', true);
    const bool typed = qv::storeEditBuffer(buffer, *document, qv::GrowMargin::Typing);
    run.typingSeconds = secondsSince(start);
    // Typing succeeded only if the store returned true and the stored line now begins with 'x'.
    if (!typed || qv::lineByNumber(*document, TYPED_LINE).text[0] != 'x') std::printf("typing failed\n");
    return run;
}

// The buffer is one byte longer than expected, so a longer file reads more than bytes.size() and
// fails. For example, 101 bytes read against 100 expected.
bool sameBytes(const std::string& path, const std::string& bytes) {
    std::string read(bytes.size() + 1, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t total = 0;
    for (ssize_t n; (n = ::read(fd, read.data() + total, read.size() - total)) > 0;) total += size_t(n);
    ::close(fd);
    return total == bytes.size() && std::memcmp(read.data(), bytes.data(), total) == 0;
}

// One form: `crLfPath` is the CR-LF file whose memchr split is the load's baseline.
void benchForm(const Form& form, const std::string& path, const std::string& bytes, const std::string& crLfPath) {
    plainRead(path);  // warms the page cache so that every figure reads from memory
    // The CR-LF file is warmed too, since the split baseline reads it.
    plainRead(crLfPath);
    const double readSeconds = best([&] { return plainRead(path); });
    size_t splitLines = 0;
    const double splitSeconds = best([&] { return plainLineSplit(crLfPath, splitLines); });

    // Load and save start at 1e9 for the minimum. Look-up and typing default to 0, which a minimum
    // would keep, so they take run 0 and then the minimum.
    CoreRun fastest;
    bool loaded = true;
    bool saved = true;
    long peakKiB = 0;
    for (int i = 0; i < RUNS; ++i) {
        const CoreRun run = runCore(form, path);
        loaded = loaded && run.loaded;
        saved = saved && run.saved;
        // Memory keeps the largest of the runs, while each time keeps the smallest.
        peakKiB = std::max(peakKiB, run.peakKiB);
        fastest.loadSeconds = std::min(fastest.loadSeconds, run.loadSeconds);
        fastest.saveSeconds = std::min(fastest.saveSeconds, run.saveSeconds);
        fastest.worstLookupSeconds =
            i == 0 ? run.worstLookupSeconds : std::min(fastest.worstLookupSeconds, run.worstLookupSeconds);
        fastest.typingSeconds = i == 0 ? run.typingSeconds : std::min(fastest.typingSeconds, run.typingSeconds);
        fastest.lines = run.lines;
    }
    // Compares the file left by the last run's save with the generated bytes; a mismatch is
    // reported as SAVE FAILED.
    const bool same = sameBytes(path, bytes);
    const double writeSeconds = best([&] {
        const auto start = Clock::now();
        // The plain write goes to a sibling file so the saved file stays as the editor core left
        // it for vim.
        writeWhole(path + ".plain", bytes, true);
        return secondsSince(start);
    });
    std::filesystem::remove(path + ".plain");

    const double size = double(bytes.size());
    // Ratios are against the CR-LF split. For example, load 0.600 s with split 0.400 s prints
    // 1.50x. Memory is peak KiB times 1024 over the file's bytes.
    std::printf("%-9s %4.0f MiB %8zu lines | read %.3f s, CR-LF memchr split %.3f s | load %.3f s = %.2fx split %s\n",
                form.name, size / (1 << 20), fastest.lines, readSeconds, splitSeconds, fastest.loadSeconds,
                fastest.loadSeconds / splitSeconds, loaded ? "" : "(LOAD FAILED)");
    std::printf("%-9s peak memory %.0f MiB = %.2fx file | save %.3f s = %.2fx plain write+fsync (%.3f s) %s\n", "",
                double(peakKiB) / 1024, double(peakKiB) * 1024 / size, fastest.saveSeconds,
                fastest.saveSeconds / writeSeconds, writeSeconds, saved && same ? "" : "(SAVE FAILED)");
    std::printf("%-9s any line: worst of 10,000 random look-ups %.1f us | typing into line 2,000,000 %.1f us\n", "",
                fastest.worstLookupSeconds * 1e6, fastest.typingSeconds * 1e6);
    double vimSeconds = 0;
    long vimPeakKiB = 0;
    if (timeVim(path, vimSeconds, vimPeakKiB))
        std::printf("%-9s peer: vim -es load and quit %.3f s = %.2fx split, peak memory %.0f MiB = %.2fx file\n", "",
                    vimSeconds, vimSeconds / splitSeconds, double(vimPeakKiB) / 1024, double(vimPeakKiB) * 1024 / size);
    else
        std::printf("%-9s peer: vim is not installed (or failed): no vim figure\n", "");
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
    // atol gives 0 for a non-number, which the check below rejects like any size under 1.
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 256;
    if (mebibytes < 1) {
        std::fprintf(stderr, "usage: bench_editor [size in MiB, at least 1; default 256] [scratch directory]\n");
        return 2;
    }
    // Whole MiB: 256 becomes 268,435,456 bytes.
    const size_t size = size_t(mebibytes) << 20;
    const std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    const Form forms[] = {
        {"CR-LF", qv::RecordFormat{}},
        {"LF", qv::RecordFormat{0, false, qv::Delimiter::Lf, false}},
        {"fixed 80", qv::RecordFormat{80, true, qv::Delimiter::CrLf, false}},
        {"header 4", qv::RecordFormat{4, false, qv::Delimiter::Header, false}},
    };
    // Any value of QV_BENCH_LOOKUP_ONLY, even an empty one, skips the file forms and runs only the
    // look-up benchmark.
    if (std::getenv("QV_BENCH_LOOKUP_ONLY") == nullptr) {
        // The process id in the names keeps concurrent runs in one directory apart.
        const std::string stem = dir + "/bench-" + std::to_string(::getpid());
        const std::string crLfPath = stem + "-crlf.dat";
        const std::string crLfBytes = generate(forms[0].format, size);
        writeWhole(crLfPath, crLfBytes, false);
        for (const Form& form : forms) {
            // The CR-LF form benchmarks the shared file. Every other form writes its own file,
            // which is removed after its run, so only the CR-LF file lasts until the end.
            if (&form == &forms[0]) {
                benchForm(form, crLfPath, crLfBytes, crLfPath);
                continue;
            }
            const std::string path = stem + ".dat";
            const std::string bytes = generate(form.format, size);
            writeWhole(path, bytes, false);
            benchForm(form, path, bytes, crLfPath);
            std::filesystem::remove(path);
        }
        std::filesystem::remove(crLfPath);
    }
    benchLookup();
    std::printf("goals: load within 2x split, peak under 1.2x file, save within 1.5x write+fsync, any line under "
                "10 ms, typing into line 2,000,000 under 1 ms\n");
    return 0;
}
