#pragma once
// What the combat detours observe in every game, and what the host publishes of it: a fight's phase
// changes (combat phase detour) and health changes between members and animals (damage detour).
// The host's events are combat events (presentation kind 7): a fight's phase changes at most one per
// (target, phase) every 150 ms, every health change as it happens; a client only counts the fights
// its game starts.

#include <cstdint>
#include <optional>
#include <string>

#include "exchange/presentation_event.hpp"
#include "native/combat/combat_scope.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kCombatEventIntervalNs = 150'000'000;

// Event phases (the combat service's phases 0, 1 and 2 become 0, 1 and 3).
namespace combat_phase {
inline constexpr std::uint8_t kStart = 0;
inline constexpr std::uint8_t kOutcome = exchange::kCombatPhaseOutcome;
inline constexpr std::uint8_t kMemberHealth = 2;
inline constexpr std::uint8_t kEnd = 3;
inline constexpr std::uint8_t kAnimalHealth = exchange::kCombatPhaseAnimalHealth;
}  // namespace combat_phase

// Outcomes of phase 1.
namespace combat_outcome {
inline constexpr std::uint8_t kMemberDied = 1;
inline constexpr std::uint8_t kHeavyWound = 2;   // a wound of value 2
inline constexpr std::uint8_t kLightWound = 3;   // a wound of value 1
inline constexpr std::uint8_t kFinishFirst = 4;  // finished through the first finishing function
inline constexpr std::uint8_t kFinishSecond = 5; // through the second
inline constexpr std::uint8_t kAnimalDied = exchange::kCombatOutcomeAnimalDied;
// Outcomes 1 to 5 are kept as the member's combat context.
inline constexpr std::uint8_t kContextLast = kFinishSecond;
}  // namespace combat_outcome

// Damage sources the damage detour looks at: a blow, and three that follow a fight's outcome.
namespace damage_source {
inline constexpr std::uint8_t kBlow = 1;
inline constexpr std::uint8_t kAfterSecondFinish = 6;  // outcome 5
inline constexpr std::uint8_t kAfterFirstFinish = 7;   // outcome 4
inline constexpr std::uint8_t kAfterWound = 8;         // outcome 2 or 3
}  // namespace damage_source

// Host, for the combat phase detour: checks the event against the field rules and the rate limit
// and keeps the combat context of phase 1, then publishes it. Phase 0 takes the animal's placement.
// Nothing when the target is 0 or the actor is no animal.
void publish_combat_event(CombatScope& scope, std::uintptr_t animal, exchange::CombatEvent event);

// Combat phase detour, before it calls the game: the diagnostic line, the host's event, the
// client's count of fights started. Throws on unusable game state (the detour swallows it).
void observe_combat_phase(CombatScope& scope, std::uintptr_t combat_service, std::uint8_t phase);

// Damage detour: what is read before the game applies the damage.
struct DamageObservation {
    std::uintptr_t health_service = 0;
    float old_health = 0;
    std::uint8_t type = 0;
    std::uint8_t source = 0;
    std::uintptr_t source_actor = 0;
    // The member and animal the health change concerns, and its phase (2 or 4); member 0 for none.
    std::uint32_t member = 0;
    std::string animal;
    std::uint8_t phase = 0;
};

// Nothing when the detour does not act on this damage.
std::optional<DamageObservation> observe_damage(CombatScope& scope, std::uintptr_t damaged_component,
                                                std::uintptr_t damage_event);
// After the game applied it: the diagnostic line and the host's event.
void damage_applied(CombatScope& scope, const DamageObservation& damage);

}  // namespace tirramund::native
