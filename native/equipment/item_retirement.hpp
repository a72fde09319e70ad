#pragma once
// Retiring consumed items: the host's retired list becomes retired keys, and a sweep at most every
// 2 s destroys every actor of the world whose key is retired, after taking it out of every hand that
// holds it. Retired keys stay for the run, so an actor found later with one goes in the next sweep.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/presentation_event.hpp"
#include "native/equipment/equipment_game.hpp"
#include "native/equipment/equipment_state.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kRetirementSweepPeriodNs = 2'000'000'000;
inline constexpr std::string_view kRetireItemStep = "retire_item";

// Adds the keys of the list's item consumed events not retired yet; newly retired events are handed
// to confirmed (for the log). The next sweep is then due at once.
void take_retired_items(EquipmentReplication& state, const std::vector<exchange::PresentationEvent>& list,
                        const std::function<void(const exchange::PresentationEvent&)>& confirmed);

struct SweepResult {
    std::uint64_t destroyed = 0;
    std::uint64_t failures = 0;
};

// When due: every world actor whose definition is retired and whose key is a retired key is
// unequipped from the hands of holders (the local character and the puppets) and destroyed.
SweepResult retirement_sweep(EquipmentReplication& state, EquipmentGame& game,
                             const std::vector<std::uintptr_t>& holders, std::int64_t now_ns);

}  // namespace tirramund::native
