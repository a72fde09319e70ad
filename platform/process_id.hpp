#pragma once
// The running process's id, which keeps this process's temporary file names apart from another's.

#include <cstdint>

namespace tirramund::platform {

// Windows: GetCurrentProcessId; POSIX: getpid.
std::uint32_t current_process_id();

}  // namespace tirramund::platform
