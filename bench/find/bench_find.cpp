// Times Find of a text that does not occur over a large CR-LF document (case-sensitive
// and case-folded) against `grep -c -F` (and `-i`) of the same text over the same file,
// and Replace All of a word on every 10th line against the time of loading the file.
// Usage: bench_find [size in MiB, default 256] [scratch directory, default $TMPDIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "editor/document_file.h"
#include "editor/find_replace.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr const char* ABSENT = "Quorvane@Find";  // no generated line holds an @
constexpr const char* MARK = "QVMARK";

// An ASCII text as the characters a Find text holds.
std::u32string characters(const char* text) { return std::u32string(text, text + std::strlen(text)); }

// About 4.8 million CR-LF lines of 0 to 105 random characters ('!' to 'z', no '@'
// after the mark); every 10th line carries the mark word.
std::string generate(size_t size) {
    std::mt19937 random(1);
    std::string file;
    file.reserve(size + 200);
    for (size_t line = 0; file.size() < size; ++line) {
        const size_t length = random() % 106;
        if (line % 10 == 0) file += MARK;
        for (size_t i = 0; i < length; ++i) {
            char c = char('!' + random() % 90);
            file += c == '@' ? '#' : c;
        }
        file += "\r\n";
    }
    return file;
}

bool writeWhole(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    return true;
}

constexpr int RUNS = 3;  // the best of a few runs: the machine is shared

template <class Run>
double best(Run&& run) {
    double fastest = 1e9;
    for (int i = 0; i < RUNS; ++i) fastest = std::min(fastest, run());
    return fastest;
}

double grepSeconds(const std::string& path, bool fold) {
    const std::string command =
        std::string("grep -c -F ") + (fold ? "-i " : "") + "'" + ABSENT + "' '" + path + "' >/dev/null";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = secondsSince(start);
    if (status == -1) std::printf("grep did not run\n");
    return seconds;
}

std::unique_ptr<qv::Document> load(const std::string& path, qv::ViewState& view, double& seconds) {
    auto document = std::make_unique<qv::Document>(qv::poolSizeForName(path));
    document->fileName = path;
    document->format.delimiter = qv::Delimiter::CrLf;
    const auto start = Clock::now();
    const qv::LoadReport report = qv::loadFile(*document, view);
    seconds = secondsSince(start);
    if (report.result != qv::LoadResult::Loaded) std::printf("load failed\n");
    return document;
}

double findSeconds(const qv::Document& document, bool fold) {
    const qv::SearchPattern pattern =
        *qv::searchPattern(characters(ABSENT), fold ? 0 : qv::FindOptions::CaseSensitive, qv::asciiPage());
    qv::ViewState view;
    view.cursorColumn = 0;
    const auto start = Clock::now();
    const bool found = qv::searchOnce(document, view, pattern, qv::SearchDirection::Forwards);
    const double seconds = secondsSince(start);
    if (found) std::printf("found a text that should not occur\n");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? size_t(std::atol(argv[1])) : 256;
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = argc > 2 ? argv[2] : (tmp != nullptr ? tmp : "/tmp");
    const std::string path = dir + "/bench-find-" + std::to_string(::getpid()) + ".txt";
    const std::string bytes = generate(mib << 20);
    if (!writeWhole(path, bytes)) {
        std::printf("cannot write %s\n", path.c_str());
        return 1;
    }
    grepSeconds(path, false);  // warms the page cache

    qv::ViewState view;
    double loadSeconds = 0;
    std::unique_ptr<qv::Document> document = load(path, view, loadSeconds);
    std::printf("document: %zu MiB, %u lines, loaded in %.3f s\n", mib, document->lineCount(), loadSeconds);
    for (bool fold : {false, true}) {
        const double grep = best([&] { return grepSeconds(path, fold); });
        const double find = best([&] { return findSeconds(*document, fold); });
        std::printf("find %-14s %.3f s (%.0f MiB/s)  grep -c%s %.3f s  speed %.2f of grep (goal >= 0.5)\n",
                    fold ? "case-folded" : "case-sensitive", find, double(mib) / find, fold ? " -i" : "   ", grep,
                    grep / find);
    }

    const qv::SearchPattern mark =
        *qv::searchPattern(characters(MARK), qv::FindOptions::CaseSensitive, qv::asciiPage());
    const std::vector<uint8_t> replacement = *qv::replacementBytes(U"qvmark", 0, qv::asciiPage());
    const auto start = Clock::now();
    const qv::ReplaceAllResult result = qv::replaceAll(*document, view, mark, replacement, {});
    const double replaceSeconds = secondsSince(start);
    std::printf("replace all: %ld replaced in %.3f s = %.2f x the load (goal < 3)\n", result.replaced, replaceSeconds,
                replaceSeconds / loadSeconds);
    ::unlink(path.c_str());
    return 0;
}
