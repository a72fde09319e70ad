#include "platform/thread_id.hpp"

#include <unistd.h>

namespace tirramund::platform {

std::uint32_t current_thread_id() { return static_cast<std::uint32_t>(gettid()); }

}  // namespace tirramund::platform
