#include "sim/world/levels.hpp"

#include <stdexcept>

#include "sim/engine/world.hpp"

namespace tirramund::sim {

WorldLevels::WorldLevels(ObjectArena& objects, std::uintptr_t world, std::size_t level_count,
                         std::size_t actor_capacity)
    : capacity_(actor_capacity) {
    if (level_count == 0 || level_count > engine::world::kMaxLevels || actor_capacity == 0 ||
        actor_capacity > engine::level::kMaxActors) {
        throw std::length_error("stand-in level counts out of range");
    }
    const std::uintptr_t list = objects.allocate(level_count * sizeof(std::uintptr_t));
    for (std::size_t i = 0; i < level_count; ++i) {
        const std::uintptr_t level = objects.create("Level", kLevelObjectSize);
        put(level + engine::level::kActors, objects.allocate(actor_capacity * sizeof(std::uintptr_t)));
        put<std::int32_t>(level + engine::level::kActorCount, 0);
        put(level + engine::level::kActorCapacity, static_cast<std::int32_t>(actor_capacity));
        put(list + i * sizeof(std::uintptr_t), level);
        levels_.push_back(level);
    }
    put(world + engine::world::kLevels, list);
    put(world + engine::world::kLevelCount, static_cast<std::int32_t>(level_count));
}

void WorldLevels::add_actor(std::size_t index, std::uintptr_t actor) {
    const std::uintptr_t level = levels_.at(index);
    const auto count = get<std::int32_t>(level + engine::level::kActorCount);
    if (static_cast<std::size_t>(count) >= capacity_) throw std::length_error("stand-in level full");
    put(get<std::uintptr_t>(level + engine::level::kActors) + static_cast<std::size_t>(count) * sizeof(std::uintptr_t),
        actor);
    put(level + engine::level::kActorCount, count + 1);
}

bool WorldLevels::remove_actor(std::uintptr_t actor) {
    for (const std::uintptr_t level : levels_) {
        const auto count = get<std::int32_t>(level + engine::level::kActorCount);
        const auto list = get<std::uintptr_t>(level + engine::level::kActors);
        for (std::int32_t i = 0; i < count; ++i) {
            if (get<std::uintptr_t>(list + static_cast<std::size_t>(i) * sizeof(std::uintptr_t)) != actor) continue;
            for (std::int32_t j = i + 1; j < count; ++j) {
                put(list + static_cast<std::size_t>(j - 1) * sizeof(std::uintptr_t),
                    get<std::uintptr_t>(list + static_cast<std::size_t>(j) * sizeof(std::uintptr_t)));
            }
            put(level + engine::level::kActorCount, count - 1);
            return true;
        }
    }
    return false;
}

}  // namespace tirramund::sim
