// What the kernel shows of sockets and processes, for tests and benchmarks that run the
// real programs: whether a Unix or TCP socket listens (asking the kernel leaves a server
// without a stray connection), a free loopback TCP port, and the children of a process.
// No GoogleTest, so that benchmarks can use it too.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace qvtest {

// Whether the kernel lists a listening Unix socket bound to `path` (/proc/net/unix).
bool unixSocketListens(const std::string& path);
// Whether the kernel lists a listening TCP socket on `port` (/proc/net/tcp).
bool tcpPortListens(uint32_t port);

// A TCP port on 127.0.0.1 that was free a moment ago.
uint16_t freeTcpPort();

// The processes whose parent is `parent`, this process unless named (ended ones not yet
// reaped included).
std::vector<pid_t> childProcesses(pid_t parent = getpid());

}  // namespace qvtest
