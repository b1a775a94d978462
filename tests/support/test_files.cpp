// Files and descriptors in tests; see test_files.h.
#include "test_files.h"

#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace qvtest {

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string readUntilClosed(int fd, int idleMs) {
    std::string bytes;
    char piece[4096];
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, idleMs) <= 0) return bytes + "<timeout>";
        const ssize_t got = read(fd, piece, sizeof piece);
        if (got <= 0) return bytes;
        bytes.append(piece, size_t(got));
    }
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace qvtest
