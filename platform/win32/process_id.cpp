#include "platform/process_id.hpp"

#include "platform/win32/windows_api.hpp"

namespace tirramund::platform {

std::uint32_t current_process_id() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

}  // namespace tirramund::platform
