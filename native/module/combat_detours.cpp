// The six combat detours. Each acts only while the adapter runs, its clan is known and the call is on
// the game thread; otherwise, and whenever the game's state cannot be read, it only calls the game.

#include <optional>

#include "native/combat/combat_observation.hpp"
#include "native/tick/combat_step.hpp"
#include "native/combat/combat_suppression.hpp"
#include "native/game/detours.hpp"
#include "native/game/game_checks.hpp"
#include "native/session/native_state.hpp"
#include "platform/thread_id.hpp"

namespace tirramund::native {
namespace {

// Gives each detour its session, or null to make it a plain pass-through. An unreadable game
// thread ID counts as the wrong thread.
AdapterSession* combat_session() {
    AdapterSession* session = running_session();
    if (session == nullptr || session->start.clan == 0) return nullptr;
    std::uint32_t game_thread = 0;
    if (!read_game_thread_id(session->start.image, game_thread) || game_thread != platform::current_thread_id()) {
        return nullptr;
    }
    return session;
}

}  // namespace

std::uint64_t TIRRAMUND_GAME_ABI combat_phase_detour(std::uintptr_t service, std::uint8_t phase) {
    if (AdapterSession* session = combat_session()) {
        try {
            SessionCombat combat(*session);
            // Runs ahead of the game's own function, so the observation sees the service before
            // this phase call is handled. The phase is passed on unchanged.
            observe_combat_phase(combat.scope, service, phase);
        } catch (...) {
        }
    }
    return trampoline_as<CombatPhaseFunction>(Hook::combat_phase)(service, phase);
}

// Works in two halves around the game's call: the event is observed before the damage is applied,
// and the result is handed to damage_applied afterwards. The combat scope is built anew for the
// second half instead of being held across the call.
void TIRRAMUND_GAME_ABI combat_damage_detour(std::uintptr_t component, std::uintptr_t damage_event) {
    AdapterSession* session = combat_session();
    std::optional<DamageObservation> seen;
    if (session != nullptr) {
        try {
            SessionCombat combat(*session);
            seen = observe_damage(combat.scope, component, damage_event);
        } catch (...) {
        }
    }
    trampoline_as<CombatDamageFunction>(Hook::combat_damage)(component, damage_event);
    // Empty without a session, when nothing was observed or when observing threw; past this line
    // session is therefore not null.
    if (!seen) return;
    try {
        SessionCombat combat(*session);
        damage_applied(combat.scope, *seen);
    } catch (...) {
    }
}

std::uint8_t TIRRAMUND_GAME_ABI combat_start_detour(std::uintptr_t service, std::uintptr_t target, std::uint8_t flag) {
    if (AdapterSession* session = combat_session()) {
        try {
            SessionCombat combat(*session);
            // Answers 1 in the game's place, so the original function does not run for a
            // suppressed start. An exception falls through to the trampoline instead of unwinding
            // into the game.
            if (suppress_combat_start(combat.scope, service, target)) return 1;
        } catch (...) {
        }
    }
    return trampoline_as<CombatStartFunction>(Hook::combat_start)(service, target, flag);
}

bool TIRRAMUND_GAME_ABI attack_check_detour(std::uintptr_t service, std::uintptr_t target, std::uint8_t flag) {
    if (AdapterSession* session = combat_session()) {
        try {
            SessionCombat combat(*session);
            // Asks the same question as the start detour, so both agree on a target, but the
            // suppressed answer here is false.
            if (suppress_combat_start(combat.scope, service, target)) return false;
        } catch (...) {
        }
    }
    return trampoline_as<AttackCheckFunction>(Hook::attack_check)(service, target, flag);
}

std::uint64_t TIRRAMUND_GAME_ABI engage_detour(std::uintptr_t acting, std::uintptr_t target_holder) {
    if (AdapterSession* session = combat_session()) {
        try {
            SessionCombat combat(*session);
            // The optional is tested, not its value: a contained 0 would still be returned and
            // skip the game's function.
            if (const auto member = suppress_engage(combat.scope, acting, target_holder)) return *member;
        } catch (...) {
        }
    }
    return trampoline_as<EngageFunction>(Hook::engage)(acting, target_holder);
}

std::uint8_t TIRRAMUND_GAME_ABI combat_confirm_detour(std::uintptr_t service, std::uint8_t value) {
    if (AdapterSession* session = combat_session()) {
        try {
            SessionCombat combat(*session);
            // The decision rests on the service alone; value matters only to the game's function.
            if (suppress_combat_confirm(combat.scope, service)) return 1;
        } catch (...) {
        }
    }
    return trampoline_as<CombatConfirmFunction>(Hook::combat_confirm)(service, value);
}

}  // namespace tirramund::native
