#pragma once
// Detours on game functions: create, enable, disable and remove a hook per target, each handing back
// a trampoline through which the detour still reaches the original function.
//
// Windows: MinHook (where it is not installed, an engine that refuses every hook). POSIX: the
// stand-in's game functions begin with an indirect jump through a pointer slot (`FF 25 disp32`, then
// padding); a hook swaps that slot and the trampoline is the pointer that was in it. Any other
// prologue is refused.
//
// The calls are not meant to race each other (the module installs its hooks from one caller at a
// time); calls through a hooked target may run on any thread while a hook is enabled or disabled.

namespace tirramund::platform {

enum class DetourStatus {
    ok,
    already_initialized,
    not_initialized,
    already_created,
    not_created,
    enabled,           // enable of a hook already enabled
    disabled,          // disable of a hook already disabled
    not_executable,    // target or detour is not readable code
    unsupported,       // the target's prologue cannot be hooked
    memory_alloc,      // no room for another hook
    memory_protect,    // the target could not be made writable
    unknown,
};

// Name of a status, for messages and test output ("ok", "unsupported", ...).
const char* detour_status_name(DetourStatus status);

// Prepares the engine; a second call answers already_initialized.
DetourStatus detours_initialize();

// Creates a disabled hook on target. On ok, *trampoline receives the address to call for the
// original function; it is valid from now on, whether or not the hook is enabled.
DetourStatus detour_create(void* target, void* detour, void** trampoline);

// Routes calls of target to its detour.
DetourStatus detour_enable(void* target);

// Routes calls of target back to the original function.
DetourStatus detour_disable(void* target);

// Disables (if needed) and forgets the hook; the target may be hooked again afterwards.
DetourStatus detour_remove(void* target);

}  // namespace tirramund::platform
