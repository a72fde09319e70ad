#pragma once
// Operating-system thread ids, the values the game records for its game thread.

#include <cstdint>

namespace tirramund::platform {

// Id of the calling thread (Windows: GetCurrentThreadId; POSIX: gettid).
std::uint32_t current_thread_id();

}  // namespace tirramund::platform
