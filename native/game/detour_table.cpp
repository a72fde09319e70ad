/*
 * Holds the fixed list that ties each hook to a game function and a detour, and beside it one
 * atomic trampoline slot per hook. The list is read-only, while the slots start null and are
 * filled through set_trampoline.
 */
#include "native/game/detour_table.hpp"

#include "native/game/detours.hpp"

namespace tirramund::native {
namespace {

using layout::GameFunctionId;

// Erases the detour's signature, so the compiler no longer checks it against the type used to call
// the trampoline.
template <class Function>
void* code_address(Function function) {
    return reinterpret_cast<void*>(function);
}

// Hook and function names differ in several combat rows, so go by the pairing. A row left out
// would still compile and leave a zeroed last entry.
const std::array<DetourEntry, kHookCount> kEntries = {{
    {Hook::world_tick, GameFunctionId::world_tick, code_address(&world_tick_detour)},
    {Hook::pre_update_animation, GameFunctionId::pre_update_animation, code_address(&pre_update_animation_detour)},
    {Hook::finalize_bone_transform, GameFunctionId::finalize_bone_transform,
     code_address(&finalize_bone_transform_detour)},
    {Hook::hud_draw, GameFunctionId::hud_draw, code_address(&hud_draw_detour)},
    {Hook::combat_phase, GameFunctionId::combat_encounter_step, code_address(&combat_phase_detour)},
    {Hook::combat_damage, GameFunctionId::combat_damage, code_address(&combat_damage_detour)},
    {Hook::combat_start, GameFunctionId::combat_suppressible, code_address(&combat_start_detour)},
    {Hook::attack_check, GameFunctionId::combat_query, code_address(&attack_check_detour)},
    {Hook::engage, GameFunctionId::combat_replicated, code_address(&engage_detour)},
    {Hook::combat_confirm, GameFunctionId::combat_encounter, code_address(&combat_confirm_detour)},
    {Hook::audio, GameFunctionId::audio_play, code_address(&audio_detour)},
    {Hook::sleep_request, GameFunctionId::time_cycle_sleep_request, code_address(&sleep_request_detour)},
    {Hook::sleep_end, GameFunctionId::time_cycle_sleep_end, code_address(&sleep_end_detour)},
}};

std::array<std::atomic<void*>, kHookCount> g_trampolines{};

}  // namespace

const std::array<DetourEntry, kHookCount>& detour_entries() { return kEntries; }

// Indexed by the enum value, so Hook::count is out of range. The acquire load pairs with the
// release store in set_trampoline.
void* trampoline(Hook hook) { return g_trampolines[static_cast<std::size_t>(hook)].load(std::memory_order_acquire); }

void set_trampoline(Hook hook, void* address) {
    g_trampolines[static_cast<std::size_t>(hook)].store(address, std::memory_order_release);
}

}  // namespace tirramund::native
