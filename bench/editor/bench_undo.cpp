// Times typing with the undo history on: 100,000 single-byte edits (alternately
// inserted and overtyped, each at a random place of a loaded 256 MiB CR-LF file, as
// the window types: the line into the edit buffer, the byte in, the buffer stored) and
// then all of them undone. Baseline in the same run: the same edits on a second copy
// of the file with the history off, taken back by the edits that restore each line
// (Backspace after an inserted byte, the old byte typed over an overtyped one).
// Each form runs three times on freshly loaded copies, the two alternating; the best
// of each is reported. Goal: with history within 1.5x of without.
// Usage: bench_undo [size in MiB, default 256] [scratch directory, default $TMPDIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/document_file.h"
#include "editor/edit_buffer.h"
#include "editor/line_edit.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr int EDITS = 100'000;
constexpr int RUNS = 3;

struct Edit {
    long line;
    long column;
    bool insert;
    uint8_t byte;
};

// Lines of 0 to 105 random printable bytes ended by CR LF, as bench_editor writes them.
void writeFile(const std::string& path, size_t size) {
    std::mt19937 random(1);
    std::string file;
    file.reserve(size + 200);
    while (file.size() < size) {
        const size_t length = random() % 106;
        for (size_t i = 0; i < length; ++i) file += char('!' + random() % 90);
        file += "\r\n";
    }
    std::ofstream(path, std::ios::binary).write(file.data(), std::streamsize(file.size()));
}

std::unique_ptr<qv::Document> load(const std::string& path) {
    auto document = std::make_unique<qv::Document>(qv::poolSizeForName(path));
    document->fileName = path;
    qv::ViewState view;
    if (qv::loadFile(*document, view).result != qv::LoadResult::Loaded) {
        std::fprintf(stderr, "cannot load %s\n", path.c_str());
        std::exit(1);
    }
    return document;
}

std::vector<Edit> editsFor(const qv::Document& document) {
    std::mt19937 random(5);
    std::vector<Edit> edits;
    for (int i = 0; i < EDITS; ++i) {
        const long line = 1 + long(random() % document.lineCount());
        const long length = long(qv::lengthOfLine(document, line));
        const bool insert = i % 2 == 0 || length == 0;
        edits.push_back(Edit{line, 1 + long(random() % uint32_t(length + (insert ? 1 : 0))), insert,
                             uint8_t('a' + random() % 26)});
    }
    return edits;
}

// One edit as the window makes it: the cursor lands on the line (the edit buffer takes
// it), the byte is typed. Returns the byte an overtype replaced.
uint8_t type(qv::Document& document, qv::EditBuffer& buffer, const Edit& edit) {
    qv::ViewState view;
    view.cursorLine = edit.line;
    view.cursorColumn = edit.column;
    qv::loadEditBuffer(buffer, document, uint32_t(edit.line));
    const uint8_t old = edit.insert ? 0 : buffer.bytes[size_t(edit.column - 1)];
    if (!qv::typeByte(buffer, document, view, edit.byte, edit.insert)) std::printf("typing failed\n");
    return old;
}

struct Figures {
    double edits = 1e9;
    double back = 1e9;  // undo, or the restoring edits
    size_t historyBytes = 0;
    bool restored = true;
};

std::vector<std::string> linesAt(const qv::Document& document, const std::vector<Edit>& edits) {
    std::vector<std::string> texts;
    for (const Edit& edit : edits) {
        const qv::Line line = qv::lineByNumber(document, edit.line);
        texts.emplace_back(reinterpret_cast<const char*>(line.text), line.length);
    }
    return texts;
}

void runWithout(const std::string& path, const std::vector<Edit>& edits, const std::vector<std::string>& before,
                Figures& best) {
    auto document = load(path);
    document->history.setLimit(0);
    qv::EditBuffer buffer;
    std::vector<uint8_t> replaced(edits.size());
    auto start = Clock::now();
    for (size_t i = 0; i < edits.size(); ++i) replaced[i] = type(*document, buffer, edits[i]);
    best.edits = std::min(best.edits, secondsSince(start));
    start = Clock::now();
    for (size_t i = edits.size(); i-- > 0;) {
        const Edit& edit = edits[i];
        if (edit.insert) {
            qv::ViewState view;
            view.cursorLine = edit.line;
            view.cursorColumn = edit.column + 1;
            qv::backspaceAtCursor(*document, view);
        } else {
            type(*document, buffer, Edit{edit.line, edit.column, false, replaced[i]});
        }
    }
    best.back = std::min(best.back, secondsSince(start));
    best.restored = best.restored && linesAt(*document, edits) == before;
}

void runWith(const std::string& path, const std::vector<Edit>& edits, const std::vector<std::string>& before,
             Figures& best) {
    auto document = load(path);
    qv::EditBuffer buffer;
    auto start = Clock::now();
    for (const Edit& edit : edits) type(*document, buffer, edit);
    best.edits = std::min(best.edits, secondsSince(start));
    best.historyBytes = document->history.bytesHeld();
    qv::ViewState view;
    start = Clock::now();
    while (document->history.undo(*document, view)) {
    }
    best.back = std::min(best.back, secondsSince(start));
    best.restored = best.restored && linesAt(*document, edits) == before && !document->has(qv::DocFlags::Modified);
}

}  // namespace

int main(int argc, char** argv) {
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 256;
    if (mebibytes < 1) {
        std::fprintf(stderr, "usage: bench_undo [size in MiB, at least 1; default 256] [scratch directory]\n");
        return 2;
    }
    const std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    const std::string path = dir + "/bench-undo-" + std::to_string(::getpid()) + ".txt";
    writeFile(path, size_t(mebibytes) << 20);
    std::vector<Edit> edits;
    std::vector<std::string> before;
    {
        auto document = load(path);
        edits = editsFor(*document);
        before = linesAt(*document, edits);
        std::printf("undo      %ld MiB, %u lines, %d single-byte edits at random places (half inserted, half "
                    "overtyped); history limit %zu MiB\n",
                    mebibytes, document->lineCount(), EDITS, document->history.limit() >> 20);
    }
    Figures without, with;
    for (int run = 0; run < RUNS; ++run) {
        if (run % 2 == 0) {
            runWithout(path, edits, before, without);
            runWith(path, edits, before, with);
        } else {
            runWith(path, edits, before, with);
            runWithout(path, edits, before, without);
        }
    }
    std::filesystem::remove(path);
    std::printf("undo      without history: edits %.3f s (%.2f us each), taken back by edits %.3f s, total %.3f s %s\n",
                without.edits, without.edits / EDITS * 1e6, without.back, without.edits + without.back,
                without.restored ? "" : "(NOT RESTORED)");
    std::printf("undo      with history:    edits %.3f s (%.2f us each), undone %.3f s, total %.3f s; history held "
                "%.1f MiB %s\n",
                with.edits, with.edits / EDITS * 1e6, with.back, with.edits + with.back,
                double(with.historyBytes) / (1 << 20), with.restored ? "" : "(NOT RESTORED)");
    std::printf("undo      with / without: edits %.2fx, back %.2fx, total %.2fx (goal: within 1.5x)\n",
                with.edits / without.edits, with.back / without.back,
                (with.edits + with.back) / (without.edits + without.back));
    return without.restored && with.restored ? 0 : 1;
}
