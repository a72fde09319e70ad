#pragma once
// The actors of a world: every level of its level list and every actor of each level's actor list,
// read with guarded reads and their bounds. Unreadable or out-of-bounds lists are skipped.

#include <cstdint>
#include <vector>

namespace tirramund::native {

inline constexpr std::int32_t kMaxWorldLevels = 2048;
inline constexpr std::int32_t kMaxLevelActors = 100000;

// Non-null actors in level and actor order.
std::vector<std::uintptr_t> world_actors(std::uintptr_t world);

}  // namespace tirramund::native
