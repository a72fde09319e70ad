// Detours over MinHook. Built only when the MinHook headers and library were found (see
// platform/CMakeLists.txt); MinHook keeps its own table of hooks and trampolines.

#include "platform/detours.hpp"

#include <MinHook.h>

namespace tirramund::platform {
namespace {

DetourStatus from_minhook(MH_STATUS status) {
    switch (status) {
        case MH_OK: return DetourStatus::ok;
        case MH_ERROR_ALREADY_INITIALIZED: return DetourStatus::already_initialized;
        case MH_ERROR_NOT_INITIALIZED: return DetourStatus::not_initialized;
        case MH_ERROR_ALREADY_CREATED: return DetourStatus::already_created;
        case MH_ERROR_NOT_CREATED: return DetourStatus::not_created;
        case MH_ERROR_ENABLED: return DetourStatus::enabled;
        case MH_ERROR_DISABLED: return DetourStatus::disabled;
        case MH_ERROR_NOT_EXECUTABLE: return DetourStatus::not_executable;
        case MH_ERROR_UNSUPPORTED_FUNCTION: return DetourStatus::unsupported;
        case MH_ERROR_MEMORY_ALLOC: return DetourStatus::memory_alloc;
        case MH_ERROR_MEMORY_PROTECT: return DetourStatus::memory_protect;
        default: return DetourStatus::unknown;
    }
}

}  // namespace

DetourStatus detours_initialize() { return from_minhook(MH_Initialize()); }

DetourStatus detour_create(void* target, void* detour, void** trampoline) {
    return from_minhook(MH_CreateHook(target, detour, trampoline));
}

DetourStatus detour_enable(void* target) {
    // MH_ALL_HOOKS is a null pointer; a null target must not enable every hook at once.
    if (target == nullptr) return DetourStatus::not_created;
    return from_minhook(MH_EnableHook(target));
}

DetourStatus detour_disable(void* target) {
    if (target == nullptr) return DetourStatus::not_created;
    return from_minhook(MH_DisableHook(target));
}

DetourStatus detour_remove(void* target) {
    if (target == nullptr) return DetourStatus::not_created;
    return from_minhook(MH_RemoveHook(target));
}

}  // namespace tirramund::platform
