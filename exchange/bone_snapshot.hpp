#pragma once
// TRB1 bone snapshot: one pose of a character's skeleton ("avatar"), carried in
// `local-avatar.bin`, `avatar_chunk` messages and `remote-avatar-<member>.bin`.
//
// Layout (little-endian, unaligned): "TRB1", sequence u64, member u32, skeleton u64,
// bone count u16, nine f32 of the component transform, then per bone ten i16:
// quaternion x y z w (x 32767), translation x y z (x 16), scale x y z (x 4096).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "exchange/byte_io.hpp"

namespace tirramund::exchange {

inline constexpr std::size_t kBoneSnapshotHeaderBytes = 62;
inline constexpr std::size_t kBoneBytes = 20;
inline constexpr std::size_t kBoneSnapshotMaxBones = 512;
inline constexpr std::size_t kBoneSnapshotMinBytes = kBoneSnapshotHeaderBytes + kBoneBytes;
inline constexpr std::size_t kBoneSnapshotMaxBytes = kBoneSnapshotHeaderBytes + kBoneBytes * kBoneSnapshotMaxBones;
// The module ignores a `remote-avatar-<member>.bin` above this size.
inline constexpr std::size_t kRemoteAvatarReadCap = 16384;

inline constexpr float kComponentTransformMaxMagnitude = 10000.0f;
inline constexpr float kBoneTranslationMaxMagnitude = 2047.0f;
inline constexpr float kBoneScaleMaxMagnitude = 7.9f;
inline constexpr double kQuaternionMinLengthSquared = 0.5;
inline constexpr double kQuaternionMaxLengthSquared = 1.5;

inline constexpr float kQuaternionQuantum = 32767.0f;
inline constexpr float kTranslationQuantum = 16.0f;
inline constexpr float kScaleQuantum = 4096.0f;

// One bone in the engine's 48-byte transform layout; the fourth float of translation and
// scale carries nothing and is neither encoded nor checked.
struct Bone {
    std::array<float, 4> rotation{0, 0, 0, 1};  // quaternion x, y, z, w
    std::array<float, 4> translation{};
    std::array<float, 4> scale{1, 1, 1, 0};

    bool operator==(const Bone&) const = default;
};

struct ComponentTransform {
    std::array<float, 3> location{};  // relative location x, y, z
    std::array<float, 3> rotation{};  // pitch, yaw, roll in degrees
    std::array<float, 3> scale{1, 1, 1};

    bool operator==(const ComponentTransform&) const = default;
};

struct BoneSnapshot {
    std::uint64_t sequence = 0;  // nonzero: capture time in microseconds, replaced by the bridge
    std::uint32_t member = 0;    // nonzero
    std::uint64_t skeleton = 0;  // nonzero skeleton identity
    ComponentTransform component;
    std::vector<Bone> bones;     // 1 to 512

    bool operator==(const BoneSnapshot&) const = default;
};

// Quaternion finite with squared length 0.5 to 1.5, translation finite within 2047,
// scale finite within 7.9.
bool bone_is_valid(const Bone& bone);

// Empty bytes when any rule fails.
Bytes encode_bone_snapshot(const BoneSnapshot& snapshot);

// Nothing for any broken rule; never reads past the buffer.
std::optional<BoneSnapshot> decode_bone_snapshot(std::span<const std::uint8_t> bytes);

// The same blob under another sequence, the bones left exactly as quantised (decoding
// and re-encoding would re-normalise the quaternions). Empty when the blob does not
// decode or the sequence is 0.
Bytes resequence_bone_snapshot(std::span<const std::uint8_t> blob, std::uint64_t sequence);

}  // namespace tirramund::exchange
