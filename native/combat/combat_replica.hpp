#pragma once
// The client's replica of the host's combat: each received combat event is replayed once (a fight
// started, an outcome, a wound or a health applied), the host's animal health is kept in the animal
// state table and applied to the client's animals one at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "exchange/presentation_event.hpp"
#include "native/combat/combat_scope.hpp"

namespace tirramund::native {

inline constexpr std::size_t kMaxHandledCombatEvents = 4096;
// An event that cannot be replayed for this long is given up (combat_unresolved).
inline constexpr std::int64_t kCombatEventGiveUpNs = 2'000'000'000;
// A fight starts where the host's began: the animal is placed there first and given this long to
// come within kFightStartDistance of it.
inline constexpr std::int64_t kFightPlacementWaitNs = 350'000'000;
inline constexpr float kFightStartDistance = 50.0f;
inline constexpr std::int64_t kAnimalReplayPeriodNs = 100'000'000;
inline constexpr std::int64_t kAnimalRetryNs = 2'000'000'000;

// The received events in list order, after the animal states of a newer animal-state file (null when
// there is none). Client only: the caller checks the role.
void replay_combat_events(CombatScope& scope, const std::vector<exchange::PresentationEvent>& received,
                          const std::vector<exchange::PresentationEvent>* new_animal_states);

// At most once per 100 ms: one animal of the table whose state is not yet applied.
void replay_animal_state(CombatScope& scope);

}  // namespace tirramund::native
