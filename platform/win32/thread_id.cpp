#include "platform/thread_id.hpp"

#include <windows.h>

namespace tirramund::platform {

std::uint32_t current_thread_id() { return static_cast<std::uint32_t>(GetCurrentThreadId()); }

}  // namespace tirramund::platform
