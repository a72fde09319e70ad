#pragma once
// Items lying in the stand-in's world: actors in one of the world's levels, each with a root
// component where it lies, a path name and the world time it was spawned at, and, when it has a definition, an entry in the game's item registry (the
// singleton at its global, looked up through the game's function). A container of the registry has a
// 128-bit identifier and the list of the items it holds.

#include <array>
#include <cstdint>
#include <string>

#include "sim/image/object_arena.hpp"
#include "sim/world/rotation.hpp"
#include "sim/world/levels.hpp"

namespace tirramund::sim {

// Items one container holds.
inline constexpr std::size_t kMaxContainerItems = 256;

struct ItemSetup {
    std::u16string definition;  // the item definition's name; empty: no registry entry
    std::u16string path;        // its path name
    Vec3 location;
    std::uintptr_t container = 0;  // the registry container holding it, or 0
    std::size_t level = 0;         // the level it lies in
};

// The item, spawned at the world time now_seconds. Throws std::length_error when the level or the
// container is full.
std::uintptr_t spawn_item(ObjectArena& objects, WorldLevels& levels, float now_seconds, const ItemSetup& setup);

std::uintptr_t create_item_container(ObjectArena& objects, const std::array<std::uint32_t, 4>& identifier);

void install_item_functions(GameImage& image);

}  // namespace tirramund::sim
