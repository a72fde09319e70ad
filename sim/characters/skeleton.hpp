#pragma once
// The stand-in's skeletal animation: every character's mesh has a small skeleton of kSkeletonBones
// bones in its two bone arrays (the animation writes the editable one, finalisation copies it to the
// one the renderer reads). Its animation instance moves the legs and arms with a stride phase that
// advances with the distance the character covers, so a walking character has a pose of its own
// (and keeps the stance its stride ended in while it stands), and fills the sampled state: its speed,
// the stride phase and whether it walks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/characters/character.hpp"

namespace tirramund::sim {

inline constexpr std::int32_t kSkeletonBones = 12;
// A stride phase turn per this much distance.
inline constexpr float kStrideLength = 120.0f;
// Faster than this counts as walking (units per second).
inline constexpr float kWalkingSpeed = 1.0f;
// Stand-in fields of the animation instance, above every sampled field.
inline constexpr std::size_t kAnimationInstanceSize = 6400;
inline constexpr std::size_t kAnimationOwner = 6300;         // the character's actor
inline constexpr std::size_t kAnimationLastLocation = 6308;  // three floats
inline constexpr std::size_t kAnimationStridePhase = 6320;   // f32, radians
inline constexpr std::size_t kAnimationHasLocation = 6324;   // u8

// One bone as the engine keeps it (engine::bone_transform).
struct BoneTransform {
    float rotation[4];     // quaternion x, y, z, w
    float translation[4];  // x, y, z, unused
    float scale[4];        // x, y, z, unused
};
static_assert(sizeof(BoneTransform) == 48);

// Gives the character's mesh its two bone arrays holding the rest pose (editable 0, read 1) and its
// animation instance the stand-in's fields.
void attach_skeleton(ObjectArena& objects, const Character& character);

// The bones of the mesh's read array (what the renderer shows).
std::vector<BoneTransform> shown_bones(std::uintptr_t mesh);

// The pose of a stride phase.
std::vector<BoneTransform> stride_pose(float phase);

// PreUpdateAnimation, FinalizeBoneTransform and the two set-relative-transform bodies.
void install_skeleton_functions(GameImage& image);

}  // namespace tirramund::sim
