#pragma once
// A world's levels and their actors as the engine keeps them: the world's level array
// (engine::world::kLevels, data and count) and each level's actor array (engine::level::kActors,
// data, count and capacity).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/image/object_arena.hpp"

namespace tirramund::sim {

inline constexpr std::size_t kLevelObjectSize = 512;

class WorldLevels {
public:
    // level_count levels (at least 1), each with room for actor_capacity actors.
    WorldLevels(ObjectArena& objects, std::uintptr_t world, std::size_t level_count, std::size_t actor_capacity);

    std::size_t count() const { return levels_.size(); }
    std::uintptr_t level(std::size_t index) const { return levels_.at(index); }
    // Throws std::length_error when the level is full.
    void add_actor(std::size_t level, std::uintptr_t actor);
    // Takes the actor out of whichever level lists it; false when none does.
    bool remove_actor(std::uintptr_t actor);

private:
    std::vector<std::uintptr_t> levels_;
    std::size_t capacity_;
};

}  // namespace tirramund::sim
