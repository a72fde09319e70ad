// Detours for Windows builds without MinHook (chosen by platform/CMakeLists.txt): the engine
// initialises, then refuses every hook as unsupported, so the module builds, loads and answers its
// exports, and a native start ends in its hook-creation refusal instead of hooking anything.

#include "platform/detours.hpp"

namespace tirramund::platform {
namespace {

bool g_initialized = false;

}  // namespace

DetourStatus detours_initialize() {
    if (g_initialized) return DetourStatus::already_initialized;
    g_initialized = true;
    return DetourStatus::ok;
}

DetourStatus detour_create(void*, void*, void** trampoline) {
    if (trampoline != nullptr) *trampoline = nullptr;
    return g_initialized ? DetourStatus::unsupported : DetourStatus::not_initialized;
}

DetourStatus detour_enable(void*) { return DetourStatus::not_created; }

DetourStatus detour_disable(void*) { return DetourStatus::not_created; }

DetourStatus detour_remove(void*) { return DetourStatus::not_created; }

}  // namespace tirramund::platform
