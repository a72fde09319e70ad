#pragma once
// Game functions only the laboratory calls: placing an actor, and the lethal outcome of a fight.

#include <cstdint>

#include "sim/object_arena.hpp"

namespace tirramund::sim {

// The outcome byte the lethal outcome function gives a fight.
inline constexpr std::uint8_t kLethalOutcome = 3;

void install_laboratory_functions(GameImage& image);

}  // namespace tirramund::sim
