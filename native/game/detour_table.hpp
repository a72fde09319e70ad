#pragma once
// The 13 hooked game functions, in creation and enabling order: which game function each hook
// replaces, the detour's signature, the detour itself and the trampoline through which the detour
// still calls the game function.
//
// Every detour first checks the running flag and passes straight to the game function while the
// adapter is not running; the hooks stay installed for the life of the process.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "native/layout/game_layout.hpp"
#include "native/layout/game_layout_clan.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native {

enum class Hook : std::uint8_t {
    world_tick,               // UWorld::Tick: game tick, then queued title login and adapter tick
    pre_update_animation,     // animation capture of the local body
    finalize_bone_transform,  // bone capture and replay
    hud_draw,                 // nameplates over remote players
    combat_phase,             // combat phase, result and outcome
    combat_damage,            // damage events
    combat_start,             // suppressed on a client while the replica owns the fight
    attack_check,             // answers false when suppressed
    engage,                   // answers for replicated encounters
    combat_confirm,           // combat encounter confirmation
    audio,                    // sounds of puppets dropped, the local body's captured
    sleep_request,            // the local sleep request intercepted
    sleep_end,                // shared-sleep state cleared when sleep ends
    count
};

inline constexpr std::size_t kHookCount = static_cast<std::size_t>(Hook::count);
static_assert(kHookCount == 13);

// Signatures of the hooked game functions (the game's calling convention). Results of unknown width
// are taken whole so a pass-through returns exactly what the game function left.
using WorldTickFunction = platform::GameFunction<void, std::uintptr_t /*world*/, std::int32_t /*tick type*/,
                                                 float /*delta seconds*/>;
using PreUpdateAnimationFunction = platform::GameFunction<void, std::uintptr_t /*animation instance*/,
                                                          float /*delta seconds*/, std::uint64_t, std::uint64_t>;
using FinalizeBoneTransformFunction = platform::GameFunction<void, std::uintptr_t /*skeletal mesh component*/>;
using HudDrawFunction = layout::signatures::HudDraw;
using CombatPhaseFunction = platform::GameFunction<std::uint64_t, std::uintptr_t /*combat service*/,
                                                   std::uint8_t /*phase*/>;
using CombatDamageFunction = platform::GameFunction<void, std::uintptr_t /*damaged component*/,
                                                    std::uintptr_t /*damage event*/>;
using CombatStartFunction = platform::GameFunction<std::uint8_t, std::uintptr_t /*combat service*/,
                                                   std::uintptr_t /*target actor*/, std::uint8_t /*flag*/>;
using AttackCheckFunction = platform::GameFunction<bool, std::uintptr_t /*combat service*/,
                                                   std::uintptr_t /*target actor*/, std::uint8_t /*flag*/>;
using EngageFunction = platform::GameFunction<std::uint64_t, std::uintptr_t /*acting object*/,
                                              std::uintptr_t /*target holder*/>;
using CombatConfirmFunction = platform::GameFunction<std::uint8_t, std::uintptr_t /*combat service*/,
                                                     std::uint8_t>;
using AudioFunction = platform::GameFunction<std::uint32_t, std::uintptr_t /*audio component*/,
                                             const layout::EngineString* /*sound event name*/>;
using SleepRequestFunction = platform::GameFunction<void, std::uintptr_t /*time cycle*/,
                                                    std::uintptr_t /*requested target*/>;
// Only the time cycle is known of the sleep end's arguments: the next three integer registers are
// passed on as they came, so a second argument the real build may have is not lost.
using SleepEndFunction = platform::GameFunction<void, std::uintptr_t /*time cycle*/, std::uint64_t, std::uint64_t,
                                                std::uint64_t>;

struct DetourEntry {
    Hook hook;
    layout::GameFunctionId function;
    void* detour;
};

// In table order (creation and enabling order).
const std::array<DetourEntry, kHookCount>& detour_entries();

// The address through which a hook's detour calls the game function: the trampoline while the hook
// exists; once the hook is undone, the game function's own entry (its original code again). Null
// until the hook was created.
void* trampoline(Hook hook);
void set_trampoline(Hook hook, void* address);

template <class FunctionPointer>
FunctionPointer trampoline_as(Hook hook) {
    return reinterpret_cast<FunctionPointer>(trampoline(hook));
}

}  // namespace tirramund::native
