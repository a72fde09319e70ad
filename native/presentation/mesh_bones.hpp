#pragma once
// A skeletal mesh component's pose as the engine keeps it: two bone arrays, one the animation writes
// (editable) and one the renderer reads, and the component's relative transform.

#include <cstdint>
#include <span>
#include <vector>

#include "exchange/bone_snapshot.hpp"

namespace tirramund::native {

static_assert(sizeof(exchange::Bone) == 48, "a bone is the engine's 48-byte transform");

enum class BoneArrayRole { editable, read };

struct BoneArray {
    std::uintptr_t data = 0;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
};

// The array in that role when usable: index 0 or 1, data not null, count 1 to 512, capacity at least
// the count.
bool read_bone_array(std::uintptr_t mesh, BoneArrayRole role, BoneArray& array);

bool read_bones(const BoneArray& array, std::vector<exchange::Bone>& bones);
// Writes bones.size() transforms; the caller checked that the array holds that many.
bool write_bones(const BoneArray& array, std::span<const exchange::Bone> bones);

// The nine values at the component's relative transform.
bool read_component_transform(std::uintptr_t mesh, exchange::ComponentTransform& component);

}  // namespace tirramund::native
