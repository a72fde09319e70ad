#pragma once
// What the combat rules count: the session's counters carry these fields (AdapterCounters derives
// from it), so the rules count without knowing the session.

#include <cstdint>

namespace tirramund::native {

struct CombatCounters {
    std::uint64_t combat_started = 0;
    std::uint64_t combat_health_updates = 0;
    std::uint64_t animal_states = 0;
    std::uint64_t combat_suppressed = 0;
    std::uint64_t combat_unresolved = 0;
};

}  // namespace tirramund::native
