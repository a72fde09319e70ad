// Detours that, for now, only pass every call to the game function through their trampoline.

#include "native/detours.hpp"

namespace tirramund::native {

// Six detours forward their arguments unchanged to the trampoline of their own hook and return
// whatever it returns. They keep no state and do not look at the running session. In each one the
// signature, the function type and the Hook value belong together and must be changed together.
std::uint64_t TIRRAMUND_GAME_ABI combat_phase_detour(std::uintptr_t service, std::uint8_t phase) {
    return trampoline_as<CombatPhaseFunction>(Hook::combat_phase)(service, phase);
}

void TIRRAMUND_GAME_ABI combat_damage_detour(std::uintptr_t component, std::uintptr_t damage_event) {
    trampoline_as<CombatDamageFunction>(Hook::combat_damage)(component, damage_event);
}

std::uint8_t TIRRAMUND_GAME_ABI combat_start_detour(std::uintptr_t service, std::uintptr_t target, std::uint8_t flag) {
    return trampoline_as<CombatStartFunction>(Hook::combat_start)(service, target, flag);
}

// Takes the same arguments as combat_start_detour but returns bool, so the two function types
// cannot be swapped.
bool TIRRAMUND_GAME_ABI attack_check_detour(std::uintptr_t service, std::uintptr_t target, std::uint8_t flag) {
    return trampoline_as<AttackCheckFunction>(Hook::attack_check)(service, target, flag);
}

std::uint64_t TIRRAMUND_GAME_ABI engage_detour(std::uintptr_t acting, std::uintptr_t target_holder) {
    return trampoline_as<EngageFunction>(Hook::engage)(acting, target_holder);
}

std::uint8_t TIRRAMUND_GAME_ABI combat_confirm_detour(std::uintptr_t service, std::uint8_t value) {
    return trampoline_as<CombatConfirmFunction>(Hook::combat_confirm)(service, value);
}

}  // namespace tirramund::native
