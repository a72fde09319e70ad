/*
 * Animates a small skeleton from how far its actor moves. Each mesh has two bone arrays: the
 * animation update writes a stride pose into the editable one, and finalizing copies that to the
 * read one, which shown_bones returns. Between the two steps other code can change the editable
 * pose and have the change shown. attach_skeleton must run first, since it allocates both arrays
 * and gives the animation instance its owner. The update also leaves samples of speed, phase and
 * walking state in the instance.
 */
#include "sim/characters/skeleton.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/engine/actors.hpp"
#include "sim/engine/animation.hpp"
#include "sim/engine/signatures.hpp"

namespace tirramund::sim {
namespace {

namespace mesh_fields = engine::skeletal_mesh;
namespace sampled = engine::animation_instance;

constexpr float kRadians = 3.14159265358979323846f / 180.0f;
constexpr float kTurn = 2.0f * 3.14159265358979323846f;
constexpr float kBesideFloatB = 1.5f;  // the floats either side of float B are this far from it

// An unturned bone at unit scale. Rotation is x, y, z, w, so its last value is 1; the fourth value
// of translation and scale is unused and 0.
BoneTransform bone(float tx, float ty, float tz) {
    return BoneTransform{{0, 0, 0, 1}, {tx, ty, tz, 0}, {1, 1, 1, 0}};
}

// A turn of degrees about the y axis (legs and arms swing) or the z axis (the pelvis sways).
void turn_about(BoneTransform& b, int axis, float degrees) {
    // A quaternion holds half the angle: a turn of 30 degrees stores sin 15 = 0.259 on the axis
    // and cos 15 = 0.966 in w. Axis 0, 1, 2 means x, y, z.
    const float half = degrees * kRadians * 0.5f;
    b.rotation[0] = b.rotation[1] = b.rotation[2] = 0;
    b.rotation[axis] = std::sin(half);
    b.rotation[3] = std::cos(half);
}

// The index field chooses between array headers that lie side by side in the mesh: index 1 is one
// stride past kBoneArrays. The index is not range checked.
std::uintptr_t bone_array(std::uintptr_t mesh, std::size_t index_field) {
    const auto index = get<std::int32_t>(mesh + index_field);
    return mesh + mesh_fields::kBoneArrays + static_cast<std::size_t>(index) * mesh_fields::kBoneArrayStride;
}

void write_pose(std::uintptr_t array, const std::vector<BoneTransform>& pose) {
    const auto data = get<std::uintptr_t>(array + mesh_fields::kBoneArrayData);
    const auto count = get<std::int32_t>(array + mesh_fields::kBoneArrayCount);
    // The counts must be equal, or the copy could run past the array or leave some bones in an
    // older pose. On a mismatch the old pose stays.
    if (data == 0 || count != static_cast<std::int32_t>(pose.size())) return;
    std::memcpy(reinterpret_cast<void*>(data), pose.data(), pose.size() * sizeof(BoneTransform));
}

void TIRRAMUND_GAME_ABI pre_update_animation(std::uintptr_t instance, float delta_seconds, std::uint64_t,
                                             std::uint64_t) {
    const auto actor = get<std::uintptr_t>(instance + kAnimationOwner);
    // An instance without an owner is left untouched, samples included.
    if (actor == 0) return;
    const Vec3 here = actor_location(actor);
    float speed = 0;
    float phase = get<float>(instance + kAnimationStridePhase);
    // The first update has no earlier location to compare with, and a zero delta would divide by
    // zero. In both cases speed is 0 and the phase keeps its value.
    if (get<std::uint8_t>(instance + kAnimationHasLocation) != 0 && delta_seconds > 0) {
        const float x = get<float>(instance + kAnimationLastLocation);
        const float y = get<float>(instance + kAnimationLastLocation + 4);
        const float distance = std::hypot(here.x - x, here.y - y);
        speed = distance / delta_seconds;
        // Phase follows distance, not time, so the legs keep pace with the ground at any speed.
        // Half of kStrideLength adds half a turn, and fmod keeps the result below a full turn.
        phase = std::fmod(phase + distance / kStrideLength * kTurn, kTurn);
    }
    // Stored even when the delta was zero, so distance covered in such an update never reaches the
    // phase.
    put(instance + kAnimationLastLocation, here.x);
    put(instance + kAnimationLastLocation + 4, here.y);
    put(instance + kAnimationLastLocation + 8, here.z);
    put<std::uint8_t>(instance + kAnimationHasLocation, 1);
    put(instance + kAnimationStridePhase, phase);

    const bool walking = speed > kWalkingSpeed;
    // The cap limits the sample only, for example after a teleport; the phase has already taken in
    // the whole distance.
    put(instance + sampled::kFloatA, std::min(speed, 100000.0f));
    put(instance + sampled::kFloatB, phase);
    put<std::uint8_t>(instance + sampled::kState, walking ? 1 : 0);
    // Counts C and D and flags F and G are state the walk does not change; they keep what they hold.
    put<std::uint8_t>(instance + sampled::kFlagE, walking ? 1 : 0);
    // What lies beside flag E and float B differs from them, so a read one field off finds another sample.
    put<std::uint8_t>(instance + sampled::kFlagE - 1, walking ? 0 : 1);
    put<std::uint8_t>(instance + sampled::kFlagE + 1, walking ? 0 : 1);
    // With phase 1.0 the float before holds 2.5 and the one after holds 4.0, so the three can be
    // told apart.
    put(instance + sampled::kFloatB - sizeof(float), phase + kBesideFloatB);
    put(instance + sampled::kFloatB + sizeof(float), phase + 2 * kBesideFloatB);

    const auto mesh = get<std::uintptr_t>(actor + engine::character::kMesh);
    // Only the editable array is written; the pose is not shown until finalize_bone_transform
    // copies it.
    if (mesh != 0) write_pose(bone_array(mesh, mesh_fields::kEditableBoneArray), stride_pose(phase));
}

// The renderer's array becomes what the animation (or whoever wrote it since) left in the editable
// one; arrays of different bone counts are left as they are.
void TIRRAMUND_GAME_ABI finalize_bone_transform(std::uintptr_t mesh) {
    const std::uintptr_t editable = bone_array(mesh, mesh_fields::kEditableBoneArray);
    const std::uintptr_t shown = bone_array(mesh, mesh_fields::kReadBoneArray);
    // When both indexes name the same array the pose is already the shown one, and memcpy must not
    // be given overlapping ranges.
    if (editable == shown) return;
    const auto from = get<std::uintptr_t>(editable + mesh_fields::kBoneArrayData);
    const auto to = get<std::uintptr_t>(shown + mesh_fields::kBoneArrayData);
    const auto count = get<std::int32_t>(editable + mesh_fields::kBoneArrayCount);
    if (from == 0 || to == 0 || count < 1 || count != get<std::int32_t>(shown + mesh_fields::kBoneArrayCount)) return;
    std::memcpy(reinterpret_cast<void*>(to), reinterpret_cast<const void*>(from),
                static_cast<std::size_t>(count) * sizeof(BoneTransform));
}

void TIRRAMUND_GAME_ABI set_relative_location_and_rotation(std::uintptr_t component, const float* location,
                                                           const float* rotation, bool, void*, std::uint8_t) {
    // Location fills bytes 0 to 11 of the relative transform and rotation bytes 12 to 23; scale,
    // from 24, is left alone.
    for (std::size_t i = 0; i < 3; ++i) {
        put(component + mesh_fields::kRelativeTransform + 4 * i, location[i]);
        put(component + mesh_fields::kRelativeTransform + 12 + 4 * i, rotation[i]);
    }
}

void TIRRAMUND_GAME_ABI set_relative_scale(std::uintptr_t component, const float* scale) {
    // Writes only the last three floats of the relative transform, so location and rotation stay.
    for (std::size_t i = 0; i < 3; ++i) put(component + mesh_fields::kRelativeTransform + 24 + 4 * i, scale[i]);
}

}  // namespace

// Builds the full pose from the phase alone, so equal phases give equal poses. At a quarter turn
// swing is 1: the left thigh turns 30 degrees and the right -30, while the arms swing against
// them, left -25 and right 25. The indexes below depend on the order of this list.
std::vector<BoneTransform> stride_pose(float phase) {
    std::vector<BoneTransform> pose = {
        bone(0, 0, 0),      // root
        bone(0, 0, 95),     // pelvis
        bone(0, 0, 15),     // spine
        bone(0, 0, 50),     // head
        bone(0, 10, -5),    // left thigh
        bone(0, 0, -45),    // left shin
        bone(0, -10, -5),   // right thigh
        bone(0, 0, -45),    // right shin
        bone(0, 20, 40),    // left upper arm
        bone(0, 0, -28),    // left forearm
        bone(0, -20, 40),   // right upper arm
        bone(0, 0, -28),    // right forearm
    };
    const float swing = std::sin(phase);
    turn_about(pose[1], 2, 5.0f * swing);
    turn_about(pose[4], 1, 30.0f * swing);
    // The maximum with 0 lets a knee bend one way only. The right shin uses the negated sine, so
    // while one knee bends the other is straight.
    turn_about(pose[5], 1, 20.0f * std::max(0.0f, std::sin(phase + 1.0f)));
    turn_about(pose[6], 1, -30.0f * swing);
    turn_about(pose[7], 1, 20.0f * std::max(0.0f, -std::sin(phase + 1.0f)));
    turn_about(pose[8], 1, -25.0f * swing);
    turn_about(pose[9], 1, -10.0f - 10.0f * swing);
    turn_about(pose[10], 1, 25.0f * swing);
    turn_about(pose[11], 1, -10.0f + 10.0f * swing);
    // The absolute cosine peaks twice a cycle, once for each step: height 97 at phase 0 and at
    // half a turn, 95 at the quarter turns between.
    pose[1].translation[2] = 95.0f + 2.0f * std::fabs(std::cos(phase));  // the pelvis rises over each step
    return pose;
}

void attach_skeleton(ObjectArena& objects, const Character& character) {
    const std::vector<BoneTransform> rest = stride_pose(0);
    // Both arrays start with the rest pose, so shown_bones has a pose to return before the first
    // update.
    for (std::size_t index = 0; index < 2; ++index) {
        const std::uintptr_t data = objects.allocate(kSkeletonBones * sizeof(BoneTransform));
        // stride_pose must give exactly kSkeletonBones bones: more would overrun this buffer, and
        // any other count makes write_pose skip the pose. Change the two together.
        std::memcpy(reinterpret_cast<void*>(data), rest.data(), rest.size() * sizeof(BoneTransform));
        const std::uintptr_t array = character.mesh + mesh_fields::kBoneArrays + index * mesh_fields::kBoneArrayStride;
        put(array + mesh_fields::kBoneArrayData, data);
        put(array + mesh_fields::kBoneArrayCount, kSkeletonBones);
        put(array + mesh_fields::kBoneArrayCapacity, kSkeletonBones);
    }
    // The indexes must differ: with one array for both, each pose would show at once, without
    // waiting for finalizing.
    put<std::int32_t>(character.mesh + mesh_fields::kEditableBoneArray, 0);
    put<std::int32_t>(character.mesh + mesh_fields::kReadBoneArray, 1);
    // pre_update_animation finds the actor, and through it the mesh, by this link.
    put(character.animation_instance + kAnimationOwner, character.actor);
}

std::vector<BoneTransform> shown_bones(std::uintptr_t mesh) {
    const std::uintptr_t shown = bone_array(mesh, mesh_fields::kReadBoneArray);
    const auto data = get<std::uintptr_t>(shown + mesh_fields::kBoneArrayData);
    const auto count = get<std::int32_t>(shown + mesh_fields::kBoneArrayCount);
    // Missing data or a count below 1 gives an empty list. Otherwise the result is a copy that
    // later updates do not change.
    std::vector<BoneTransform> bones(data != 0 && count > 0 ? static_cast<std::size_t>(count) : 0);
    if (!bones.empty()) std::memcpy(bones.data(), reinterpret_cast<const void*>(data), bones.size() * sizeof(BoneTransform));
    return bones;
}

void install_skeleton_functions(GameImage& image) {
    image.set_body<GameFunctionId::pre_update_animation>(&pre_update_animation);
    image.set_body<GameFunctionId::finalize_bone_transform>(&finalize_bone_transform);
    image.set_body<GameFunctionId::set_relative_location_and_rotation>(&set_relative_location_and_rotation);
    image.set_body<GameFunctionId::set_relative_scale>(&set_relative_scale);
}

}  // namespace tirramund::sim
