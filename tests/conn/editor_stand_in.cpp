// A stand-in for the record editor in pipe mode, started by the editor relay under test
// (QUORVANE_EDITOR_PROGRAM). Its files live in $QV_STAND_IN_DIR, named after the last
// part of the pipe name (for example "F0131.072"): it writes <key>.argv (its argument
// words, one a line), serves the save-outcome socket and appends each outcome to
// <key>.outcomes ("message saveNumber" lines), loads the pipe into <key>.load, then
// follows <key>.script, one command a line:
//   exit-at-start        end at once with code 3, as on a refused command line
//   load-die <n>         read n loading bytes, store them, and die there
//   load-stall <ms>      wait that long before reading the load (a stalled editor)
//   save <hex>           write the bytes on the open connection, close it, open again
//   save-die <hex>       write the bytes and die without closing or opening again
//   outcomes <n>         wait (at most 10 s) until n outcomes have arrived
//   sleep <ms>
// At the end of the script it closes its connection and ends with code 0.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/named_pipe.h"
#include "platform/save_outcome.h"

namespace {

std::string directory;
std::string key;

std::string pathOf(const std::string& suffix) { return directory + "/" + key + suffix; }

// Written under another name and renamed, so a reader never sees half a file.
void writeWhole(const std::string& suffix, const std::string& bytes) {
    const std::string path = pathOf(suffix);
    {
        std::ofstream out(path + ".part", std::ios::binary);
        out << bytes;
    }
    std::rename((path + ".part").c_str(), path.c_str());
}

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) bytes.push_back(char(std::stoi(hex.substr(at, 2), nullptr, 16)));
    return bytes;
}

// Reads up to `limit` bytes (all until the end when negative).
std::string readUpTo(int fd, long limit) {
    std::string bytes;
    char piece[4096];
    while (limit < 0 || long(bytes.size()) < limit) {
        const size_t want = limit < 0 ? sizeof piece : std::min(sizeof piece, size_t(limit) - bytes.size());
        const ssize_t got = ::read(fd, piece, want);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(piece, size_t(got));
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("QV_STAND_IN_DIR");
    if (dir == nullptr || argc < 2) return 2;
    directory = dir;
    const std::string pipeName = argv[argc - 1];
    key = pipeName.substr(pipeName.rfind('\\') + 1);

    std::string words;
    for (int at = 1; at < argc; ++at) words += std::string(argv[at]) + "\n";
    writeWhole(".argv", words);

    std::vector<std::string> script;
    {
        std::ifstream in(pathOf(".script"));
        for (std::string line; std::getline(in, line);) script.push_back(line);
    }
    if (!script.empty() && script.front() == "exit-at-start") return 3;

    std::mutex outcomesLock;
    std::atomic<int> outcomes{0};
    qv::SaveOutcomeListener listener;
    if (!listener.open(pipeName).ok()) return 4;
    listener.start([&](uint32_t message, uint32_t saveNumber) {
        std::lock_guard<std::mutex> hold(outcomesLock);
        std::ofstream out(pathOf(".outcomes"), std::ios::app);
        out << message << " " << saveNumber << "\n";
        out.flush();
        ++outcomes;
    });

    qv::UniqueFd connection = qv::openPipe(pipeName);
    if (!connection) return 5;
    size_t next = 0;
    if (!script.empty() && script.front().rfind("load-die ", 0) == 0) {
        writeWhole(".load", readUpTo(connection.get(), std::atol(script.front().c_str() + 9)));
        std::_Exit(0);
    }
    if (!script.empty() && script.front().rfind("load-stall ", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(script.front().c_str() + 11)));
        next = 1;
    }
    writeWhole(".load", readUpTo(connection.get(), -1));
    connection = qv::openPipe(pipeName);

    for (; next < script.size(); ++next) {
        std::istringstream words(script[next]);
        std::string command, argument;
        words >> command >> argument;
        if (command == "save") {
            const std::string bytes = fromHex(argument);
            qv::sendAll(connection.get(), bytes.data(), bytes.size());
            connection.reset();
            connection = qv::openPipe(pipeName);
        } else if (command == "save-die") {
            const std::string bytes = fromHex(argument);
            qv::sendAll(connection.get(), bytes.data(), bytes.size());
            std::_Exit(0);
        } else if (command == "outcomes") {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (outcomes.load() < std::atoi(argument.c_str()) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (command == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argument.c_str())));
        }
    }
    connection.reset();
    listener.close();
    return 0;
}
