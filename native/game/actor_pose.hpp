#pragma once
// An actor's pose as the game holds it: the world transform of its root component (quaternion and
// location), with the rotation converted to pitch, yaw and roll by the game's own conversion.

#include <cstdint>

#include "native/game/game_calls.hpp"

namespace tirramund::native {

struct ActorPose {
    Vec3f location{};
    Rotator3f rotation{};
};

// The actor's root component; false when the actor or its root cannot be read (or is null).
bool read_root_component(std::uintptr_t actor, std::uintptr_t& root);
// Root component world location only.
bool read_actor_location(std::uintptr_t actor, Vec3f& location);
// Location and rotation; false on any failed read or conversion.
bool read_actor_pose(const GameCalls& game, std::uintptr_t actor, ActorPose& pose);

float squared_distance(const Vec3f& a, const Vec3f& b);

}  // namespace tirramund::native
