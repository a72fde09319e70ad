/*
 * Walks two layers of engine arrays, the world's levels and then each level's actors, and flattens
 * them into one list of addresses. An array's header is read first, and its count is checked
 * before it sizes a buffer or a read. If the level list fails the result is empty, while a level
 * whose actor list fails is left out and the walk goes on.
 */
#include "native/game/world_actors.hpp"

#include "native/layout/game_layout_world.hpp"
#include "platform/guarded_memory.hpp"

namespace tirramund::native {
namespace {

namespace offsets = layout::offsets;

struct PointerArray {
    std::uintptr_t data = 0;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
};

bool read_array(std::uintptr_t address, PointerArray& array) {
    return platform::guarded_read_value(address + offsets::kArrayData, array.data) &&
           platform::guarded_read_value(address + offsets::kArrayCount, array.count) &&
           platform::guarded_read_value(address + offsets::kArrayCapacity, array.capacity);
}

bool read_pointers(const PointerArray& array, std::vector<std::uintptr_t>& out) {
    // The caller must have checked that count is positive and bounded: a negative one would become
    // a huge size here.
    out.resize(static_cast<std::size_t>(array.count));
    return platform::guarded_read(array.data, out.data(), out.size() * sizeof(std::uintptr_t));
}

}  // namespace

std::vector<std::uintptr_t> world_actors(std::uintptr_t world) {
    std::vector<std::uintptr_t> found;
    PointerArray levels;
    std::vector<std::uintptr_t> level_list;
    if (world == 0 || !read_array(world + offsets::kWorldLevels, levels) || levels.count < 1 ||
        levels.count > kMaxWorldLevels || !read_pointers(levels, level_list)) {
        return found;
    }
    // Scratch buffer reused by every level; a successful read_pointers resizes and overwrites all
    // of it.
    std::vector<std::uintptr_t> actors;
    for (const std::uintptr_t level : level_list) {
        PointerArray list;
        if (level == 0 || !read_array(level + offsets::kLevelActors, list) || list.count < 1 ||
            list.count > kMaxLevelActors || list.count > list.capacity || !read_pointers(list, actors)) {
            continue;
        }
        for (const std::uintptr_t actor : actors) {
            if (actor != 0) found.push_back(actor);
        }
    }
    return found;
}

}  // namespace tirramund::native
