// bench_edit_transfer: times one editing transfer through the real programs: a 64 MiB
// text file of CR-LF lines handed by WinEdit (regina with libqvrexx.so) through qvagent
// and qvconn into the editor core's pipe loader, and one save back until its outcome
// reached the editor. The baseline, measured in the same run, pushes the same messages
// through the message layer alone. Started by qvconn with --editor, it is the editor.
// Exit code 1 when the run went wrong: the file did not come back byte for byte, the
// save was not stored, the REXX program failed, or a process had to be killed.
// Usage: bench_edit_transfer [size in MiB, default 64]
//        bench_edit_transfer --editor <qvedit's command line>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/document_file.h"
#include "editor_mode.h"
#include "message_baseline.h"
#include "platform/process.h"
#include "process_probe.h"
#include "shared/message_codes.h"
#include "system_run.h"

namespace {

using namespace qv::bench;

constexpr long DEFAULT_MIB = 64;
constexpr size_t LONGEST_LINE = 164;  // lengths 0..164: about 84 bytes a line with CR-LF
constexpr int REXX_WAIT_MS = 300000;
constexpr int BASELINE_RUNS = 3;  // the best of them counts: the machine is shared
constexpr double GOAL_RATIO = 3.0;

// Printable lines of random length, each ended by CR-LF.
std::string generate(size_t size, size_t& lines) {
    std::mt19937 random(1);
    std::string bytes;
    bytes.reserve(size + LONGEST_LINE + 2);
    lines = 0;
    while (bytes.size() < size) {
        const size_t length = random() % (LONGEST_LINE + 1);
        for (size_t i = 0; i < length; ++i) bytes += char(' ' + random() % 95);
        bytes += "\r\n";
        ++lines;
    }
    return bytes;
}

bool writeWhole(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out.flush());
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// qvconn starts the editor program without arguments of its own: a launcher script in
// qvedit's place runs this program in editor mode with qvedit's command line.
bool writeEditorLauncher(const std::string& path, const std::string& self) {
    std::string quoted = "'";
    for (const char c : self) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    {
        std::ofstream out(path, std::ios::trunc);
        out << "#!/bin/sh\nexec " << quoted << " --editor \"$@\"\n";
        if (!out.flush()) return false;
    }
    return ::chmod(path.c_str(), 0700) == 0;
}

double seconds(int64_t fromNs, int64_t toNs) { return double(toNs - fromNs) / 1e9; }
double mebibytes(long kib) { return double(kib) / 1024; }

BaselineRun bestOf(BaselineRun (*measure)(const std::string&), const std::string& path, std::string& all) {
    BaselineRun best;
    for (int i = 0; i < BASELINE_RUNS; ++i) {
        const BaselineRun run = measure(path);
        char text[32];
        std::snprintf(text, sizeof text, "%s%.3f%s", i == 0 ? "" : ", ", run.seconds, run.ok ? "" : " (FAILED)");
        all += text;
        if (run.ok && (!best.ok || run.seconds < best.seconds)) best = run;
    }
    return best;
}

void printPhase(const char* name, double phaseSeconds, const BaselineRun& baseline, const std::string& runs) {
    if (!baseline.ok) {
        std::printf("%-5s %8.3f s   baseline failed (%s)\n", name, phaseSeconds, runs.c_str());
        return;
    }
    const double ratio = phaseSeconds / baseline.seconds;
    std::printf("%-5s %8.3f s   baseline %.3f s (best of %s; %llu messages)   ratio %.2fx   goal within %.0fx: %s\n",
                name, phaseSeconds, baseline.seconds, runs.c_str(), static_cast<unsigned long long>(baseline.messages),
                ratio, GOAL_RATIO, ratio <= GOAL_RATIO ? "met" : "NOT met");
}

// Where two byte strings first differ, for the report.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    return "first difference at byte " + std::to_string(at) + ", " + std::to_string(actual.size()) + " bytes instead of " +
           std::to_string(expected.size());
}

int runBenchmark(long mib) {
    ScratchFolder scratch;
    if (!scratch.made()) {
        std::fprintf(stderr, "bench_edit_transfer: no scratch folder: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string regina = QV_REGINA;
    if (::access(regina.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_edit_transfer: regina was not found when the build was configured\n");
        return 1;
    }
    const std::string bin = qv::programDirectory();
    const std::string file = scratch.path() + "/records.txt";
    const std::string report = scratch.path() + "/editor.report";
    const std::string launcher = scratch.path() + "/qvedit-bench";
    size_t lines = 0;
    const std::string original = generate(size_t(mib) << 20, lines);
    if (!writeWhole(file, original) || !writeEditorLauncher(launcher, executableOf(::getpid()))) {
        std::fprintf(stderr, "bench_edit_transfer: cannot write into %s\n", scratch.path().c_str());
        return 1;
    }
    ::setenv("QUORVANE_EDITOR_PROGRAM", launcher.c_str(), 1);
    ::setenv(REPORT_VARIABLE, report.c_str(), 1);
    std::printf("bench_edit_transfer: %.1f MiB, %zu CR-LF lines; qvagent, qvconn and libqvrexx.so from %s\n",
                double(original.size()) / (1 << 20), lines, bin.c_str());
    std::fflush(stdout);  // before the children's output

    // The baselines read the file while it is still the original.
    std::string loadRuns;
    std::string saveRuns;
    const BaselineRun loadBase = bestOf(loadBaseline, file, loadRuns);
    const BaselineRun saveBase = bestOf(saveBaseline, file, saveRuns);

    RexxRun rexx;
    std::vector<std::string> killed;
    {
        SystemRun system;
        qv::AgentConfig settings = qv::defaultAgentConfig();
        settings.npipeAutoStart = 1;
        const qv::Status started = system.startAgent(scratch.path(), bin, settings);
        if (started.ok()) rexx = system.runRexx(regina, bin, QV_EDIT_ONCE_SCRIPT, {file}, REXX_WAIT_MS);
        killed = system.stop();
        if (!started.ok()) {
            std::printf("the agent did not start: %s\n", started.message.c_str());
            return 1;
        }
    }
    for (const std::string& process : killed) std::printf("WARNING: still running at the end, killed: %s\n", process.c_str());
    if (!rexx.started) {
        std::printf("regina did not start (%s)\n", regina.c_str());
        return 1;
    }
    Figures figures = readFigures(report);
    const std::string saved = readWhole(file);
    const bool same = saved == original;
    // The scratch folder is the working folder until now; it goes when the run ends.
    [[maybe_unused]] const int left = ::chdir("/");

    const bool reported = figures.count(FIGURE_LOAD_END) != 0;
    const bool loaded = reported && figures[FIGURE_LOAD_RESULT] == int64_t(qv::LoadResult::Loaded);
    const bool savedBack = figures.count(FIGURE_SAVE_END) != 0 && figures[FIGURE_SAVE_RESULT] == int64_t(qv::SaveResult::Saved) &&
                           figures[FIGURE_OUTCOME] == qv::SAVE_DONE;
    if (!reported) {
        std::printf("load  no figures from the editor mode: it did not start or did not finish its load\n");
    } else if (loaded) {
        printPhase("load", seconds(figures[FIGURE_LOAD_START], figures[FIGURE_LOAD_END]), loadBase, loadRuns);
    } else {
        std::printf("load  ended early (load result %lld)\n", static_cast<long long>(figures[FIGURE_LOAD_RESULT]));
    }
    if (savedBack) {
        printPhase("save", seconds(figures[FIGURE_SAVE_START], figures[FIGURE_SAVE_END]), saveBase, saveRuns);
    } else if (loaded) {
        std::printf("save  did not complete (save result %lld, outcome 0x%llx; 0 = none in %d s)\n",
                    static_cast<long long>(figures[FIGURE_SAVE_RESULT]), static_cast<unsigned long long>(figures[FIGURE_OUTCOME]),
                    SAVE_OUTCOME_WAIT_MS / 1000);
    }
    std::printf("editor loaded %lld lines of %zu; the REXX program's file after the run: %s\n",
                static_cast<long long>(figures[FIGURE_LINES]), lines,
                same ? "identical to the original" : ("DIFFERS, " + firstDifference(original, saved)).c_str());
    if (!rexx.ended) {
        std::printf("the REXX program did not end within %d s and was killed\n", REXX_WAIT_MS / 1000);
    } else if (reported) {
        std::printf("regina start to editor load start %.3f s; whole REXX program %.3f s (exit code %d)\n",
                    seconds(rexx.startNs, figures[FIGURE_LOAD_START]), seconds(rexx.startNs, rexx.endNs), rexx.exitCode);
    } else {
        std::printf("the REXX program ended with exit code %d\n", rexx.exitCode);
    }
    if (figures.count(FIGURE_EDITOR_PEAK) != 0) {
        std::printf("peak resident memory: qvconn %.1f MiB, editor mode %.1f MiB (file %.1f MiB)\n",
                    mebibytes(long(figures[FIGURE_PARENT_PEAK])), mebibytes(long(figures[FIGURE_EDITOR_PEAK])),
                    double(original.size()) / (1 << 20));
    }
    // The goal is only reported; a run that went wrong is a failure.
    return loaded && savedBack && same && rexx.exitCode == 0 && loadBase.ok && saveBase.ok && killed.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--editor")
        return qv::bench::runEditorMode(std::vector<std::string>(argv + 2, argv + argc));
    const long mib = argc > 1 ? std::atol(argv[1]) : DEFAULT_MIB;
    if (mib < 1) {
        std::fprintf(stderr, "usage: bench_edit_transfer [size in MiB, at least 1; default %ld]\n", DEFAULT_MIB);
        return 2;
    }
    return runBenchmark(mib);
}
