#pragma once
// What the presentation capture and replay and the presentation channel read of build 5495393: the
// animation instance's sampled fields, the skeletal mesh component's two bone buffers, an actor's
// creation time, and the item registry's containers; then the
// signatures of the game functions called without a detour (the hooked ones are in detour_table.hpp).
// Offsets of the clan world's own objects are in game_layout_clan.hpp.

#include <cstddef>
#include <cstdint>

#include "native/layout/game_layout_clan.hpp"
#include "native/layout/game_layout_world.hpp"
#include "platform/game_call.hpp"

namespace tirramund::native::layout {

namespace offsets {

// Animation instance: the sample (float A, float B, state byte, counts C and D, flags E, F, G).
inline constexpr std::size_t kAnimationFloatA = 1644;   // f32
inline constexpr std::size_t kAnimationFloatB = 2024;   // f32
// The state byte is kAnimationInstanceState (game_layout_world.hpp).
inline constexpr std::size_t kAnimationCountC = 5880;   // u32
inline constexpr std::size_t kAnimationCountD = 6008;   // u32
inline constexpr std::size_t kAnimationFlagE = 1653;    // u8
inline constexpr std::size_t kAnimationFlagF = 6048;    // u8
inline constexpr std::size_t kAnimationFlagG = 6224;    // u8

// Skeletal mesh component: two bone arrays (data pointer, i32 count, i32 capacity), 16 bytes apart,
// and the index (0 or 1) of the editable and of the read array.
inline constexpr std::size_t kMeshBoneArrays = 1432;
inline constexpr std::size_t kBoneArrayStride = 16;
inline constexpr std::size_t kBoneArrayData = 0;
inline constexpr std::size_t kBoneArrayCount = 8;
inline constexpr std::size_t kBoneArrayCapacity = 12;
inline constexpr std::size_t kMeshEditableBoneArray = 1500;  // i32
inline constexpr std::size_t kMeshReadBoneArray = 1504;      // i32
inline constexpr std::size_t kBoneTransformSize = 48;        // quaternion, translation + pad, scale + pad

// Actors (the world's levels and their actor lists are in game_layout_world.hpp).
inline constexpr std::size_t kActorCreationTime = 196;  // f32, world seconds

// Item registry container.
inline constexpr std::size_t kContainerIdentifier = 316;  // four u32
inline constexpr std::size_t kContainerEntries = 400;     // begin, end pointers
inline constexpr std::size_t kContainerEntrySize = 16;    // instance handle (8 bytes), then 8 more
inline constexpr std::size_t kContainerEntriesMaxBytes = 16384;
// Registry entry (what the lookup returns): a weak container reference, the instance handle, the name.
inline constexpr std::size_t kRegistryEntryContainer = 0;   // weak reference
inline constexpr std::size_t kRegistryEntryInstance = 8;    // 8-byte handle
inline constexpr std::size_t kRegistryEntryDefinition = 16; // engine string: item definition name

}  // namespace offsets

namespace signatures {
using platform::GameFunction;
using Object = std::uintptr_t;
// (component, location, rotation, sweep, hit result or 0, teleport kind).
using SetRelativeLocationAndRotation =
    GameFunction<void, Object, const float*, const float*, bool, void*, std::uint8_t>;
// (component, scale).
using SetRelativeScale = GameFunction<void, Object, const float*>;
// (registry, object) -> the object's registry entry, or 0.
using ItemRegistryLookup = GameFunction<Object, Object, Object>;
}  // namespace signatures

}  // namespace tirramund::native::layout
