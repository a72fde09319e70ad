#include "native/module/hooks.hpp"

#include <cstddef>

#include "native/identity/code_identity.hpp"
#include "native/game/detour_table.hpp"
#include "native/game/detours.hpp"
#include "native/session/native_state.hpp"
#include "platform/detours.hpp"
#include "platform/module_pin.hpp"

namespace tirramund::native {
namespace {

void* target_of(const GameImage& image, const DetourEntry& entry) {
    return reinterpret_cast<void*>(image.address(layout::game_function(entry.function).rva));
}

// Disables and removes the first count hooks of the table, last first. A detour may still be
// running, or be called once more by a call already on its way: once a hook is disabled the target
// runs its original code again, so the detour is pointed there before the hook is removed. The
// slot-swap engine's trampoline would stay valid, but MinHook frees a trampoline with its hook.
void undo_hooks(const GameImage& image, std::size_t count) {
    const auto& entries = detour_entries();
    for (std::size_t i = count; i-- > 0;) {
        void* target = target_of(image, entries[i]);
        platform::detour_disable(target);  // "disabled" for a hook never enabled is expected
        set_trampoline(entries[i].hook, target);
        platform::detour_remove(target);
    }
}

}  // namespace

std::string install_hooks(const GameImage& image) {
    ModuleState& state = module_state();
    if (state.hooks_installed) return "OK";

    const std::string_view mismatch = first_code_mismatch(image, hook_code_group());
    if (!mismatch.empty()) return std::string(mismatch);

    const platform::DetourStatus initialized = platform::detours_initialize();
    if (initialized != platform::DetourStatus::ok && initialized != platform::DetourStatus::already_initialized) {
        return std::string(kHookInitializationFailed);
    }

    const auto& entries = detour_entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        void* trampoline_address = nullptr;
        if (platform::detour_create(target_of(image, entries[i]), entries[i].detour, &trampoline_address) !=
            platform::DetourStatus::ok) {
            undo_hooks(image, i);
            return std::string(kHookCreationFailed);
        }
        set_trampoline(entries[i].hook, trampoline_address);
    }

    // The detours' code must stay mapped even if the scripts unload the module.
    if (!platform::pin_module_containing(reinterpret_cast<const void*>(&world_tick_detour))) {
        undo_hooks(image, entries.size());
        return std::string(kModulePinRequired);
    }

    for (const DetourEntry& entry : entries) {
        if (platform::detour_enable(target_of(image, entry)) != platform::DetourStatus::ok) {
            undo_hooks(image, entries.size());
            return std::string(kHookActivationFailed);
        }
    }
    state.hooks_installed = true;
    return "OK";
}

}  // namespace tirramund::native
