#pragma once
// The client's table of the host's animal health: the newest state per animal, a dead animal never
// revived, at most 256 animals (the lowest sequence gives way to a new one).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "exchange/presentation_event.hpp"
#include "native/combat/combat_state.hpp"

namespace tirramund::native {

inline constexpr std::size_t kMaxAnimalStates = 256;

// The health an animal state event states for its animal: phase 4 its health, phase 1 with outcome 6
// (the animal died) 0; nothing for every other event.
std::optional<float> animal_state_health(const exchange::PresentationEvent& event);

// Records the state unless a newer one is known or the animal is known dead and the state is not.
// A new or changed health waits to be applied again.
void update_animal_state(AnimalStates& animals, const std::string& animal, std::uint64_t sequence, float health);

// The first animal, in path order, not yet applied whose retry time has come; null when none.
AnimalStates::iterator next_animal_to_replay(AnimalStates& animals, std::int64_t now_ns);

}  // namespace tirramund::native
