#include "platform/module_pin.hpp"

#include <windows.h>

namespace tirramund::platform {

bool pin_module_containing(const void* address) {
    // A null name means the program itself to GetModuleHandleExW, even with the from-address flag.
    if (address == nullptr) return false;
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              static_cast<LPCWSTR>(address), &module) != 0;
}

}  // namespace tirramund::platform
