/*
 * Reads an actor's place in the world by following its root component pointer and then reading the
 * component's world transform. Location and rotation come from separate guarded reads, and a
 * failure at one step ends the chain.
 */
#include "native/game/actor_pose.hpp"

#include "native/layout/game_layout_clan.hpp"

namespace tirramund::native {

namespace offsets = layout::offsets;

bool read_root_component(std::uintptr_t actor, std::uintptr_t& root) {
    std::uintptr_t value = 0;
    if (!read_field(actor, offsets::kActorRootComponent, value) || value == 0) return false;
    root = value;
    return true;
}

bool read_actor_location(std::uintptr_t actor, Vec3f& location) {
    std::uintptr_t root = 0;
    return read_root_component(actor, root) && read_field(root, offsets::kComponentWorldLocation, location);
}

bool read_actor_pose(const GameCalls& game, std::uintptr_t actor, ActorPose& pose) {
    std::uintptr_t root = 0;
    Quat4f quat{};
    ActorPose read{};
    // Everything is gathered in a local first, so a failure at the rotation does not leave the
    // caller with a new location beside an old rotation.
    if (!read_root_component(actor, root) || !read_field(root, offsets::kComponentWorldLocation, read.location) ||
        !read_field(root, offsets::kComponentWorldRotation, quat) || !game.quat_to_rotator(quat, read.rotation)) {
        return false;
    }
    pose = read;
    return true;
}

// Compare the result with a squared radius: points 3 and 4 apart on two axes give 25, not 5.
float squared_distance(const Vec3f& a, const Vec3f& b) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace tirramund::native
