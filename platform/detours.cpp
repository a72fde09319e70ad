/*
 * Maps hook statuses to string literals spelled like the enumerators, so the returned pointer
 * stays valid for the whole run and must not be freed.
 */
#include "platform/detours.hpp"

namespace tirramund::platform {

const char* detour_status_name(DetourStatus status) {
    switch (status) {
        case DetourStatus::ok: return "ok";
        case DetourStatus::already_initialized: return "already_initialized";
        case DetourStatus::not_initialized: return "not_initialized";
        case DetourStatus::already_created: return "already_created";
        case DetourStatus::not_created: return "not_created";
        case DetourStatus::enabled: return "enabled";
        case DetourStatus::disabled: return "disabled";
        case DetourStatus::not_executable: return "not_executable";
        case DetourStatus::unsupported: return "unsupported";
        case DetourStatus::memory_alloc: return "memory_alloc";
        case DetourStatus::memory_protect: return "memory_protect";
        case DetourStatus::unknown: return "unknown";
    }
    // Reached when a value outside the enumerators was cast to the type; leaving out a default
    // lets compilers warn about an unnamed status.
    return "unknown";
}

}  // namespace tirramund::platform
