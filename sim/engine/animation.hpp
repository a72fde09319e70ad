#pragma once
// Skeletal meshes and animation: the skeletal mesh component's relative transform, mesh asset, bone
// buffers, update switch and animation instance; the animation instance's sampled state; the engine's
// bone transform; a character's custom animation holder.

#include <cstddef>
#include <cstdint>

namespace tirramund::sim::engine {

namespace skeletal_mesh {
inline constexpr std::size_t kRelativeTransform = 348;  // nine f32: location x, y, z; pitch, yaw, roll; scale x, y, z
inline constexpr std::size_t kMeshAsset = 1416;         // skeletal mesh asset*, named by its path
// Two bone transform arrays, each a data pointer, an i32 count and an i32 capacity.
inline constexpr std::size_t kBoneArrays = 1432;
inline constexpr std::size_t kBoneArrayStride = 16;
inline constexpr std::size_t kBoneArrayData = 0;
inline constexpr std::size_t kBoneArrayCount = 8;
inline constexpr std::size_t kBoneArrayCapacity = 12;
inline constexpr std::size_t kEditableBoneArray = 1500;  // i32 index (0 or 1) of the array being written
inline constexpr std::size_t kReadBoneArray = 1504;      // i32 index (0 or 1) of the array being read
inline constexpr std::size_t kUpdate = 1744;             // u8: the mesh's own update switch
inline constexpr std::size_t kAnimationInstance = 1848;  // animation instance*
}  // namespace skeletal_mesh

// FTransform: rotation quaternion x, y, z, w; translation x, y, z, unused; scale x, y, z, unused.
namespace bone_transform {
inline constexpr std::size_t kSize = 48;
inline constexpr std::size_t kRotation = 0;
inline constexpr std::size_t kTranslation = 16;
inline constexpr std::size_t kScale = 32;
}  // namespace bone_transform

// The animation instance's state as the mod samples it (names are the build's undocumented values).
namespace animation_instance {
inline constexpr std::size_t kState = 1392;      // u8, 0..4 (also read by bots)
inline constexpr std::size_t kFloatA = 1644;     // f32
inline constexpr std::size_t kFlagE = 1653;      // u8
inline constexpr std::size_t kFloatB = 2024;     // f32
inline constexpr std::size_t kCountC = 5880;     // u32
inline constexpr std::size_t kCountD = 6008;     // u32
inline constexpr std::size_t kFlagF = 6048;      // u8
inline constexpr std::size_t kFlagG = 6224;      // u8
}  // namespace animation_instance

// A character's custom animation holder and its state.
namespace custom_animation {
inline constexpr std::size_t kState = 5648;      // state* (in the holder)
inline constexpr std::size_t kActive = 216;      // u8 (in the state), set while one plays
}  // namespace custom_animation

}  // namespace tirramund::sim::engine
