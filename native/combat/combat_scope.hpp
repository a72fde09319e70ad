#pragma once
// What every combat rule works with: the run's combat state and counters, the game, where results
// go, the laboratory flag and the time. Built by the detours and the replica step for one call.

#include <cstdint>
#include <string>
#include <string_view>

#include "native/combat/combat_counters.hpp"
#include "native/combat/combat_game.hpp"
#include "native/combat/combat_state.hpp"

namespace tirramund::native {

struct CombatScope {
    CombatState& state;
    CombatCounters& counters;
    const CombatGame& game;
    CombatOutlet& outlet;
    bool laboratory = false;  // combat-lab.request at start
    std::int64_t now_ns = 0;

    bool host() const { return state.role == exchange::ClockMode::host; }
    bool client() const { return state.role == exchange::ClockMode::client; }
    // The observing detours act with a known role, or in the laboratory before it is known.
    bool observing() const { return laboratory || state.role != exchange::ClockMode::none; }
};

// A health value as the combat lines write it: fixed, six decimals.
std::string combat_health_text(float health);

// "combat\t", the content and a line feed, offered to the presentation log.
void combat_line(CombatScope& scope, std::string_view content);
// The same, only in the laboratory.
void laboratory_combat_line(CombatScope& scope, std::string_view content);

}  // namespace tirramund::native
