#pragma once
// Blending a puppet's skeleton from the pose it showed when a snapshot arrived to the snapshot's
// pose over 100 ms: the component transform value by value (rotations the shorter way round), the
// bones by normalised linear interpolation of their quaternions.

#include <cstdint>
#include <span>
#include <vector>

#include "exchange/bone_snapshot.hpp"

namespace tirramund::native {

inline constexpr std::int64_t kBoneBlendNs = 100'000'000;
// A blended quaternion is normalised only when longer than this.
inline constexpr float kNormaliseAboveLength = 0.001f;

// (now - arrival) / 100 ms, clamped to 0..1.
float blend_alpha(std::int64_t now_ns, std::int64_t arrival_ns);

// previous + (latest - previous) * alpha per value; the rotation difference reduced into -180..180.
exchange::ComponentTransform blend_component(const exchange::ComponentTransform& previous,
                                             const exchange::ComponentTransform& latest, float alpha);

// Blends bone by bone when the counts agree; otherwise the latest bones as they are.
void blend_bones(std::span<const exchange::Bone> previous, std::span<const exchange::Bone> latest, float alpha,
                 std::vector<exchange::Bone>& out);

// Every value finite and at most 10000 in magnitude (what a snapshot may carry).
bool component_is_publishable(const exchange::ComponentTransform& component);
// Every value finite.
bool component_is_finite(const exchange::ComponentTransform& component);

}  // namespace tirramund::native
