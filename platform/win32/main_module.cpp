#include "platform/main_module.hpp"

#include <windows.h>

namespace tirramund::platform {

std::uintptr_t main_module_base() { return reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)); }

}  // namespace tirramund::platform
