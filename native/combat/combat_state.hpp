#pragma once
// What combat replication keeps for one run (combat_replica.hpp, combat_detours.cpp). Game thread
// only; the received lists it works from are copied under the status mutex.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "exchange/clock_control.hpp"

namespace tirramund::native {

// A member's latest fight outcome (phase 1, outcome 1 to 5): damage of the sources that follow an
// outcome is attributed to this animal.
struct CombatContext {
    std::string animal;  // full path name
    std::uint8_t outcome = 0;
};

// The host's newest health of one animal, as the client replays it.
struct AnimalState {
    std::uint64_t sequence = 0;
    float health = 0;
    std::int64_t retry_ns = 0;  // 0: due at once
    bool applied = false;
};

// Animal path name -> its state; at most kMaxAnimalStates (animal_states.hpp).
using AnimalStates = std::map<std::string, AnimalState, std::less<>>;

// A client's combat event not yet replayed.
struct PendingCombatEvent {
    std::int64_t first_seen_ns = 0;
    bool placed = false;  // phase 0: the animal was moved to where the host's fight began
};

struct CombatState {
    // The session role of clock-control.tsv, copied by every replica step.
    exchange::ClockMode role = exchange::ClockMode::none;
    std::map<std::uint32_t, CombatContext> contexts;  // member ID -> latest outcome
    // Host: (target, phase) -> when its last event was published.
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::int64_t> last_published_ns;
    // Client: sequences replayed (at most kMaxHandledCombatEvents) and those waiting, with the time
    // each was first seen.
    std::set<std::uint64_t> handled;
    std::map<std::uint64_t, PendingCombatEvent> pending;
    AnimalStates animals;
    std::uint64_t animal_snapshot = 0;  // the worker's animal-state file count last taken
    std::int64_t next_animal_replay_ns = 0;
    std::string animal_replay;  // laboratory: how far the last animal replay got
    // Set only around the replica's own call of the combat start function, so its suppression
    // lets that call through.
    bool replica_starting = false;
};

}  // namespace tirramund::native
