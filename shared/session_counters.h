// SessionCounters: the 8-byte record at the start of the shared heap's allocations:
// a reserved u16, then the session counts of the named-pipe, TCP/IP and APPC services.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr size_t SESSION_COUNTERS_SIZE = 8;

enum class Service { NamedPipe = 0, TcpIp = 1, Appc = 2 };

// Byte offset of a service's u16 count inside the record.
inline constexpr size_t sessionCounterOffset(Service s) { return 2 + 2 * size_t(s); }

}  // namespace qv
