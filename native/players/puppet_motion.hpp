#pragma once
// How a puppet follows its player's poses: each applied pose is reached 100 ms after it was applied,
// moving in a straight line and turning the shorter way round. A pose more than 1000 units from where
// the puppet stands is snapped to at once.

#include <cstdint>

#include "native/game/actor_pose.hpp"
#include "native/players/remote_entry.hpp"

namespace tirramund::native {

inline constexpr double kInterpolationSeconds = 0.1;
// Squared distance above which a new pose is snapped to (1000 units).
inline constexpr float kSnapSquaredDistance = 1'000'000.0f;

// The pose of an interpolation at now (its target once 100 ms have passed).
ActorPose interpolated_pose(const Interpolation& motion, std::int64_t now_ns);

// Moves the actor to the interpolated pose (no sweep, teleport). Nothing without a target. Throws
// "ERROR: interpolated remote transform access fault" when the game faults; counts applied when the
// game reports the move done.
void run_interpolated_move(const GameCalls& game, std::uintptr_t actor, const Interpolation& motion,
                           std::int64_t now_ns, std::uint64_t& applied);

}  // namespace tirramund::native
