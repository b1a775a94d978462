// Files and descriptors in tests; see test_files.h.
#include "test_files.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <linux/capability.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qvtest {

void writeFileBytes(const std::string& path, const std::string& bytes) {
    // Truncates, so an existing file ends up holding exactly `bytes`.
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
        // The timeout restarts with every read, so a writer that keeps sending can make this last
        // longer than `idleMs`. A poll error also ends the read with "<timeout>".
        if (poll(&watched, 1, idleMs) <= 0) return bytes + "<timeout>";
        const ssize_t got = read(fd, piece, sizeof piece);
        // A read of 0 means the writer closed its end.
        if (got <= 0) return bytes;
        bytes.append(piece, size_t(got));
    }
}

namespace {

// Permissions do not stop the superuser: give up the right to override them (and, with
// `readToo`, the right to read any file).
void dropOverrideRight(bool readToo = false) {
    if (geteuid() != 0) return;
    // Version 3 splits each capability set into two 32-bit words. Both rights dropped here are
    // numbered below 32, so only `data[0]` changes.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) == 0) {
        const uint32_t dropped = (1u << CAP_DAC_OVERRIDE) | (readToo ? 1u << CAP_DAC_READ_SEARCH : 0u);
        data[0].effective &= ~dropped;
        // Clearing the permitted set as well means the process cannot take the rights back later.
        data[0].permitted &= ~dropped;
        syscall(SYS_capset, &header, data);
    }
}

}  // namespace

std::string makeUnwritableFile(const std::string& path, const std::string& bytes) {
    writeFileBytes(path, bytes);
    chmod(path.c_str(), 0444);
    dropOverrideRight();
    // Checks the outcome instead of trusting the mode bits: if the process can still write, the
    // file is not what the caller asked for.
    return access(path.c_str(), W_OK) != 0 ? path : std::string();
}

std::string makeUnreadableFile(const std::string& path, const std::string& bytes) {
    writeFileBytes(path, bytes);
    chmod(path.c_str(), 0000);
    dropOverrideRight(true);
    return access(path.c_str(), R_OK) != 0 && access(path.c_str(), W_OK) != 0 ? path : std::string();
}

// `mkdir` fails harmlessly when the directory already exists, and the file is still written into
// it.
std::string makeFileInUnwritableDirectory(const std::string& path, const std::string& fileName,
                                          const std::string& bytes) {
    mkdir(path.c_str(), 0755);
    const std::string file = path + "/" + fileName;
    // The file has to be written before the chmod, because after it no new entry can be made in
    // the directory.
    writeFileBytes(file, bytes);
    chmod(path.c_str(), 0555);
    dropOverrideRight();
    // Succeeds only when the directory refuses new files but the file inside it can still be
    // written.
    return access(path.c_str(), W_OK) != 0 && access(file.c_str(), W_OK) == 0 ? file : std::string();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string bytesHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // `unsigned char` keeps bytes of 0x80 and above non-negative for the shift. The high half-byte
    // comes first, so 0xA5 gives "a5".
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

}  // namespace qvtest
