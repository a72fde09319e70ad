#pragma once
// Game functions only the laboratory calls: placing an actor, and the lethal outcome of a fight
// (combat.hpp says what it does to the fight).

#include <cstdint>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

void install_laboratory_functions(GameImage& image);

}  // namespace tirramund::sim
