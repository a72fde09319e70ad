/*
 * Declares the replacement functions whose addresses the detour table stores as untyped pointers.
 * Each signature has to agree with its function type in detour_table.hpp, because the table's cast
 * hides a mismatch from the compiler.
 */
#pragma once
// The detour of each hooked game function (see detour_table.hpp); each lives in the file of the
// behaviour it carries.

#include <cstdint>

#include "native/game/detour_table.hpp"

namespace tirramund::native {

void TIRRAMUND_GAME_ABI world_tick_detour(std::uintptr_t world, std::int32_t tick_type, float delta_seconds);
// a and b are unnamed in the function type as well; dropping them would lose arguments on the way
// to the game function.
void TIRRAMUND_GAME_ABI pre_update_animation_detour(std::uintptr_t instance, float delta_seconds, std::uint64_t a,
                                                    std::uint64_t b);
void TIRRAMUND_GAME_ABI finalize_bone_transform_detour(std::uintptr_t component);
void TIRRAMUND_GAME_ABI hud_draw_detour(std::uintptr_t hud);
// Returning a narrower type here would cut off upper bits that the game function may have left for
// its caller.
std::uint64_t TIRRAMUND_GAME_ABI combat_phase_detour(std::uintptr_t service, std::uint8_t phase);
void TIRRAMUND_GAME_ABI combat_damage_detour(std::uintptr_t component, std::uintptr_t damage_event);
std::uint8_t TIRRAMUND_GAME_ABI combat_start_detour(std::uintptr_t service, std::uintptr_t target, std::uint8_t flag);
bool TIRRAMUND_GAME_ABI attack_check_detour(std::uintptr_t service, std::uintptr_t target, std::uint8_t flag);
std::uint64_t TIRRAMUND_GAME_ABI engage_detour(std::uintptr_t acting, std::uintptr_t target_holder);
std::uint8_t TIRRAMUND_GAME_ABI combat_confirm_detour(std::uintptr_t service, std::uint8_t value);
std::uint32_t TIRRAMUND_GAME_ABI audio_detour(std::uintptr_t component, const layout::EngineString* name);
void TIRRAMUND_GAME_ABI sleep_request_detour(std::uintptr_t time_cycle, std::uintptr_t target);
void TIRRAMUND_GAME_ABI sleep_end_detour(std::uintptr_t time_cycle, std::uint64_t b, std::uint64_t c, std::uint64_t d);

}  // namespace tirramund::native
