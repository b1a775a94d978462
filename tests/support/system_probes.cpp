// Sockets and processes as the kernel shows them; see system_probes.h.
#include "system_probes.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>

#include "platform/unique_fd.h"

namespace qvtest {

// Reads the kernel's table of Unix sockets one line at a time, compares the eighth field with
// `path` and tests the flags field, read as hexadecimal. A socket with no path has only seven
// fields, so the extraction fails and the line is skipped. The header line is skipped too, because
// its name field is not a socket path.
bool unixSocketListens(const std::string& path) {
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refCount, protocol, flags, type, state, inode, name;
        if (fields >> num >> refCount >> protocol >> flags >> type >> state >> inode >> name && name == path &&
            (std::stoul(flags, nullptr, 16) & 0x10000) != 0) {  // __SO_ACCEPTCON
            return true;
        }
    }
    return false;
}

// Only the IPv4 table is read. The local address is "hex address:hex port", so "0100007F:1F90"
// gives port 0x1F90 = 8080. State "0A" is the kernel's listen state, so a socket that is merely
// connected on that port does not count.
bool tcpPortListens(uint32_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // Skips the column header line.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        const size_t colon = local.find(':');
        if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port && state == "0A") return true;
    }
    return false;
}

uint16_t freeTcpPort() {
    // The socket closes when `fd` goes out of scope on return, so the port is free again but no
    // longer held for the caller.
    qv::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // `sin_port` is still zero from the value-initialisation, so the kernel picks an unused
    // ephemeral port on the loopback.
    bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    // Reads back the port the kernel chose.
    getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

std::vector<pid_t> childProcesses(pid_t parent) {
    std::vector<pid_t> children;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return children;
    while (dirent* entry = readdir(dir)) {
        // Entries that are not numbers, such as "self", convert to 0 and are skipped.
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command sits in parentheses and may hold ')' itself, so the last ')' marks its end.
        // For "42 (a) b) S 7 ..." the rest is " S 7", which gives state S and parent 7. A process
        // that ended after readdir gives an empty line and is skipped.
        const size_t commandEnd = line.rfind(')');
        if (commandEnd == std::string::npos) continue;
        std::istringstream rest(line.substr(commandEnd + 1));
        std::string state;
        pid_t itsParent = 0;
        if (rest >> state >> itsParent && itsParent == parent) children.push_back(pid);
    }
    closedir(dir);
    return children;
}

}  // namespace qvtest
