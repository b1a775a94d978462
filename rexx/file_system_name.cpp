// File system names from /proc/self/mountinfo; see file_system_name.h.
#include "rexx/file_system_name.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qv::rexx {

std::string fileSystemName(int fd) {
    struct stat file {};
    if (::fstat(fd, &file) != 0) return "unknown";
    const std::string device = std::to_string(major(file.st_dev)) + ":" + std::to_string(minor(file.st_dev));
    // A line: id, parent id, major:minor, root, mount point, options, optional fields,
    // "-", the file system type, source, super options.
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != device) continue;
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        if (rest >> type) return type;
    }
    return "unknown";
}

}  // namespace qv::rexx
