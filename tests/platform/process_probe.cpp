// A small program the process tests start: it reports its arguments and the descriptors
// it inherited, greets each inherited descriptor above 2, and exits with a chosen code.
//   qv_process_probe <report file> <exit code> [more arguments...]
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    std::vector<int> inherited;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return 101;
    while (dirent* entry = readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(fds)) inherited.push_back(fd);
    }
    closedir(fds);

    FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr) return 102;
    for (int i = 0; i < argc; ++i) std::fprintf(report, "arg:%s\n", argv[i]);
    for (int fd : inherited) {
        std::fprintf(report, "fd:%d\n", fd);
        if (fd > 2) {
            const std::string greeting = "probe " + std::to_string(fd);
            if (write(fd, greeting.data(), greeting.size()) < 0) return 103;
        }
    }
    std::fclose(report);
    return std::atoi(argv[2]);
}
